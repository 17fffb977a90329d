#pragma once

// The parsed query: an anchor pattern that the reported node must satisfy and an optional
// condition on other nodes. A Query is built once by parse_query and never changed after;
// the find and check runs share it read-only among their workers. Condition operands and
// compiled regexes are held through shared pointers to const, so a Query copies cheaply and
// nothing inside it can be written during evaluation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/regex.h"
#include "base/result.h"
#include "base/string_map.h"

namespace vorkel {

enum class NumericOp : uint8_t { Gt, Ge, Lt, Le };

// The test applied to a node's name or text. Only the fields of `kind` are meaningful.
struct ValuePredicate {
  enum class Kind : uint8_t { Any, Exact, Contains, StartsWith, EndsWith, Regex, Numeric, Capture };

  Kind kind = Kind::Any;
  // Exact, Contains, StartsWith, EndsWith: the text to compare with.
  // Regex: the pattern as compiled (kept for rendering only).
  // Capture: the variable name, without the `$`.
  std::string text;
  // Regex: the compiled expression, searched unanchored with regex_search.
  Regex regex;
  // Numeric: node text (underscores removed, as a double) `op` `number`.
  NumericOp op = NumericOp::Gt;
  double number = 0;
};

enum class RelationKind : uint8_t { Child, Descendant, Ancestor };

// The key of an `argument:<key>:<value>` pattern.
struct ArgumentKey {
  enum class Kind : uint8_t { AnyArgument, Index, Keyword };

  Kind kind = Kind::AnyArgument;
  // Index: position among the call's non-keyword arguments, from 0.
  uint64_t index = 0;
  // Keyword: the keyword argument's name (always an identifier).
  std::string keyword;
};

enum class PatternKind : uint8_t { Call, Class, Function, Import, Argument };

struct NodePattern {
  PatternKind kind = PatternKind::Call;
  // Argument only.
  ArgumentKey key;
  ValuePredicate value;
};

// The condition tree. Only the fields of `kind` are meaningful.
struct Condition {
  enum class Kind : uint8_t { Relationship, Path, And, Or, Not };

  Kind kind = Kind::Relationship;
  // Relationship: `pattern` related to the evaluated node by `relation`.
  NodePattern pattern;
  RelationKind relation = RelationKind::Descendant;
  // Path: the chain `-> p1 -> p2 ...` in text order; never empty.
  std::vector<NodePattern> path;
  // And, Or: both operands. Not: `left` alone.
  std::shared_ptr<const Condition> left;
  std::shared_ptr<const Condition> right;
};

Condition make_relationship(NodePattern pattern, RelationKind relation);
Condition make_path(std::vector<NodePattern> patterns);

// The operands of a run of one binary operator (And or Or), left to right. AND and OR are
// associative in their results (AND threads each set through the next operand; OR
// concatenates), so `a AND b AND c` nested either way is one list, and a long chain costs
// no stack.
std::vector<const Condition*> chain_operands(const Condition& condition);

struct Query {
  NodePattern anchor;
  std::optional<Condition> condition;
};

// Conditions nest at most this deep (NOT, groups, and each further AND or OR operand).
inline constexpr size_t kMaxQueryDepth = 1000;

// Parses a query text with the given variables (names without `$`). The whole text is lexed
// before parsing, and the first failure is the one message returned. `variables` is only
// read; the Query keeps no reference to it.
Result<Query> parse_query(std::string_view text, const StringMap& variables);

}  // namespace vorkel
