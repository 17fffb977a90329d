#include "query/query.h"

#include <utility>

namespace vorkel {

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

}  // namespace vorkel
