/*
 * Builds Condition nodes and flattens runs of one binary operator.
 */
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

// Walks an explicit stack instead of recursing. Left is pushed after right so it pops first, e.g.
// And(And(a,b),c) yields a, b, c, while an Or operand stops the walk there.
std::vector<const Condition*> chain_operands(const Condition& condition) {
  std::vector<const Condition*> operands;
  std::vector<const Condition*> pending = {&condition};
  while (!pending.empty()) {
    const Condition* next = pending.back();
    pending.pop_back();
    if (next->kind == condition.kind) {
      pending.push_back(next->right.get());
      pending.push_back(next->left.get());
    } else {
      operands.push_back(next);
    }
  }
  return operands;
}

}  // namespace vorkel
