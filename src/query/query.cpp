#include "query/query.h"

#include <utility>

namespace vorkel {
namespace {

Condition make_binary(Condition::Kind kind, Condition left, Condition right) {
  Condition c;
  c.kind = kind;
  c.left = std::make_shared<const Condition>(std::move(left));
  c.right = std::make_shared<const Condition>(std::move(right));
  return c;
}

}  // namespace

Condition make_relationship(NodePattern pattern, RelationKind relation) {
  Condition c;
  c.kind = Condition::Kind::Relationship;
  c.pattern = std::move(pattern);
  c.relation = relation;
  return c;
}

Condition make_path(std::vector<NodePattern> patterns) {
  Condition c;
  c.kind = Condition::Kind::Path;
  c.path = std::move(patterns);
  return c;
}

Condition make_and(Condition left, Condition right) {
  return make_binary(Condition::Kind::And, std::move(left), std::move(right));
}

Condition make_or(Condition left, Condition right) {
  return make_binary(Condition::Kind::Or, std::move(left), std::move(right));
}

Condition make_not(Condition operand) {
  Condition c;
  c.kind = Condition::Kind::Not;
  c.left = std::make_shared<const Condition>(std::move(operand));
  return c;
}

}  // namespace vorkel
