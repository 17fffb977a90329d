/*
 * Renders the query model as nested constructor-like text, recursing from a Query through its
 * anchor, condition tree, argument keys and value predicates. Each switch names every enumerator
 * and then falls back to "?", so an out-of-range enum value still prints something. Only the
 * ValuePredicate and Query overloads are visible outside; the others sit in anonymous namespaces.
 */
#include "query/query_debug.h"

#include <charconv>

#include "base/debug_text.h"

namespace vorkel {
namespace {

// to_chars without a format gives the shortest text that reads back as the same double, e.g.
// 1000.0 prints as 1000 and 0.5 as 0.5; 64 bytes hold any such text.
std::string number_text(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return "?";
  return std::string(buffer, end);
}

std::string relation_name(RelationKind kind) {
  switch (kind) {
    case RelationKind::Child: return "Child";
    case RelationKind::Descendant: return "Descendant";
    case RelationKind::Ancestor: return "Ancestor";
  }
  return "?";
}

std::string describe(const ArgumentKey& key) {
  switch (key.kind) {
    case ArgumentKey::Kind::AnyArgument: return "AnyArgument";
    case ArgumentKey::Kind::Index: return "Index(" + std::to_string(key.index) + ")";
    case ArgumentKey::Kind::Keyword: return "Keyword(" + quoted_debug(key.keyword) + ")";
  }
  return "?";
}

}  // namespace

std::string describe(const ValuePredicate& value) {
  using Kind = ValuePredicate::Kind;
  switch (value.kind) {
    case Kind::Any: return "Any";
    case Kind::Exact: return "Exact(" + quoted_debug(value.text) + ")";
    case Kind::Contains: return "Contains(" + quoted_debug(value.text) + ")";
    case Kind::StartsWith: return "StartsWith(" + quoted_debug(value.text) + ")";
    case Kind::EndsWith: return "EndsWith(" + quoted_debug(value.text) + ")";
    case Kind::Regex: return "Regex(" + quoted_debug(value.text) + ")";
    case Kind::Capture: return "Capture(" + quoted_debug(value.text) + ")";
    // Only Numeric falls through to the operator rendering below, e.g. op Ge with number 1000
    // prints Ge(1000).
    case Kind::Numeric: break;
  }
  const char* op = "?";
  switch (value.op) {
    case NumericOp::Gt: op = "Gt"; break;
    case NumericOp::Ge: op = "Ge"; break;
    case NumericOp::Lt: op = "Lt"; break;
    case NumericOp::Le: op = "Le"; break;
  }
  return std::string(op) + "(" + number_text(value.number) + ")";
}

namespace {

std::string describe(const NodePattern& pattern) {
  switch (pattern.kind) {
    case PatternKind::Call: return "Call(" + describe(pattern.value) + ")";
    case PatternKind::Class: return "Class(" + describe(pattern.value) + ")";
    case PatternKind::Function: return "Function(" + describe(pattern.value) + ")";
    case PatternKind::Import: return "Import(" + describe(pattern.value) + ")";
    case PatternKind::Argument:
      return "Argument(" + describe(pattern.key) + ", " + describe(pattern.value) + ")";
  }
  return "?";
}

// Recurses once per nesting level and dereferences left and right without checks, relying on And
// and Or carrying both operands and Not carrying left. And and Or print in their written binary
// nesting, not flattened as chain_operands does.
std::string describe(const Condition& condition) {
  switch (condition.kind) {
    case Condition::Kind::Relationship:
      return "Relationship(" + describe(condition.pattern) + ", " +
             relation_name(condition.relation) + ")";
    case Condition::Kind::Path: {
      std::string out = "Path[";
      for (size_t i = 0; i < condition.path.size(); ++i) {
        if (i > 0) out += ", ";
        out += describe(condition.path[i]);
      }
      return out + "]";
    }
    case Condition::Kind::And:
      return "And(" + describe(*condition.left) + ", " + describe(*condition.right) + ")";
    case Condition::Kind::Or:
      return "Or(" + describe(*condition.left) + ", " + describe(*condition.right) + ")";
    case Condition::Kind::Not: return "Not(" + describe(*condition.left) + ")";
  }
  return "?";
}

}  // namespace

std::string describe(const Query& query) {
  std::string out = describe(query.anchor);
  // With no condition only the anchor is printed, e.g. Call(Any).
  if (query.condition) out += " AND " + describe(*query.condition);
  return out;
}

}  // namespace vorkel
