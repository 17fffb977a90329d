// parse_query: recursive descent over the whole token list. NOT, paths, groups and
// relationships bind tightest, then AND, then OR; chains of AND and OR nest to the left.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "query/lexer.h"
#include "query/query.h"
#include "query/value.h"

namespace vorkel {
namespace {

// `+` is allowed only in front of at least one digit; a value past 64 bits is no number.
std::optional<uint64_t> parse_argument_index(std::string_view key) {
  // A lone `+` is left in place and then fails the digit test below, so `+` alone is no index.
  // `++1` loses one sign and fails on the second.
  if (key.size() >= 2 && key[0] == '+') key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  // Only ASCII digits pass, so `-1`, `1a` and a second `+` are turned away before any conversion.
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  // A value past 64 bits, such as `18446744073709551616`, gives `result_out_of_range`. Leading
  // zeros are accepted: `007` is 7.
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return value;
}

// The key forms are tried in order: `*`, which keeps the default key, then a decimal index, then
// an identifier. So `_1` is a keyword, while `1a`, the empty key and `a.b` fail.
Result<ArgumentKey> parse_argument_key(std::string_view text) {
  ArgumentKey key;
  if (text == "*") return key;
  if (std::optional<uint64_t> index = parse_argument_index(text)) {
    key.kind = ArgumentKey::Kind::Index;
    key.index = *index;
    return key;
  }
  if (is_identifier(text)) {
    key.kind = ArgumentKey::Kind::Keyword;
    key.keyword = std::string(text);
    return key;
  }
  return fail("invalid argument key `" + std::string(text) + "`");
}

using ConditionNode = std::shared_ptr<const Condition>;

// Builds one interior node. NOT passes `nullptr` as the right child.
ConditionNode join(Condition::Kind kind, ConditionNode left, ConditionNode right) {
  auto node = std::make_shared<Condition>();
  node->kind = kind;
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

// Recursive descent over the token list, with `pos_` as its only cursor. `variables_` is a
// reference, so the parser must not outlive the map passed to `parse_query`.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const StringMap& variables)
      : tokens_(std::move(tokens)), variables_(variables) {}

  Result<Query> parse() {
    Result<NodePattern> anchor = parse_node_pattern();
    if (!anchor.ok()) return std::move(anchor).take_error();
    Query query;
    query.anchor = std::move(*anchor);
    if (at_end()) return query;
    // An arrow is left in place for `parse_unary` to start a path, so `call:a -> call:b` yields a
    // Path condition. Any other token must be AND, which rules out OR or a relation word right
    // after the anchor.
    if (!next_is(Token::Kind::Arrow)) {
      Status status = expect(Token::Kind::And, "expected `AND` or `->` after the anchor");
      if (!status.ok()) return std::move(status).take_error();
    }
    Result<Parsed> condition = parse_or();
    if (!condition.ok()) return std::move(condition).take_error();
    // Tokens left over after the condition, such as a stray `)` or a second pattern, are an error
    // rather than being dropped.
    if (!at_end()) return fail("unexpected token `" + debug_render(tokens_[pos_]) + "`");
    // The root is copied out of its shared node, while its children stay shared, so copies of the
    // query share the subtrees below the root.
    query.condition = *condition->node;
    return query;
  }

 private:
  bool at_end() const { return pos_ >= tokens_.size(); }
  bool next_is(Token::Kind kind) const { return !at_end() && tokens_[pos_].kind == kind; }

  // Only bare kinds are expected here (And, RightParen), so the kind alone decides.
  Status expect(Token::Kind kind, std::string_view message) {
    if (!next_is(kind)) return fail(std::string(message));
    ++pos_;
    return {};
  }

  // A condition with the depth of its tree. The depth is bounded so that neither the
  // parser nor the evaluation and destruction of the tree, which recurse over it, can run
  // out of stack on a hostile query. Conditions travel through the recursion as shared
  // nodes, which keeps each level's stack frame small.
  struct Parsed {
    ConditionNode node;
    size_t depth = 1;
  };

  // Fails only when the depth exceeds the limit; a depth equal to `kMaxQueryDepth` is accepted.
  Result<Parsed> deeper(ConditionNode node, size_t depth) {
    if (depth > kMaxQueryDepth) return fail(too_deep_message());
    return Parsed{std::move(node), depth};
  }

  static std::string too_deep_message() {
    return "the query is nested more than " + std::to_string(kMaxQueryDepth) + " levels deep";
  }

  // An operand chain of AND or OR nests to the left.
  Result<Parsed> parse_chain(Token::Kind op, Condition::Kind kind,
                             Result<Parsed> (Parser::*operand)()) {
    // Each join takes one more than the deeper side. For `b AND c AND d` the depths are 2, then
    // 1+max(2,1)=3, so a flat chain of n operands has depth n and long chains hit the limit too.
    Result<Parsed> left = (this->*operand)();
    if (!left.ok()) return left;
    Parsed result = std::move(*left);
    while (next_is(op)) {
      ++pos_;
      Result<Parsed> right = (this->*operand)();
      if (!right.ok()) return right;
      size_t depth = 1 + std::max(result.depth, right->depth);
      Result<Parsed> joined =
          deeper(join(kind, std::move(result.node), std::move(right->node)), depth);
      if (!joined.ok()) return joined;
      result = std::move(*joined);
    }
    return result;
  }

  Result<Parsed> parse_or() {
    return parse_chain(Token::Kind::Or, Condition::Kind::Or, &Parser::parse_and);
  }
  Result<Parsed> parse_and() {
    return parse_chain(Token::Kind::And, Condition::Kind::And, &Parser::parse_unary);
  }

  // NOT and groups recurse through this function, so `nesting_` bounds them here. Chains loop
  // instead of recursing and paths add no nesting.
  Result<Parsed> parse_unary() {
    if (next_is(Token::Kind::Not) || next_is(Token::Kind::LeftParen)) {
      // Groups add no node but do add recursion here.
      if (++nesting_ > kMaxQueryDepth) return fail(too_deep_message());
      // A bare `(` always starts a group here. The parenthesis in `parse_relationship` is
      // therefore reached only after a relation word.
      Result<Parsed> result = next_is(Token::Kind::Not) ? parse_not() : parse_group();
      --nesting_;
      return result;
    }
    if (next_is(Token::Kind::Arrow)) return parse_path();
    return parse_relationship();
  }

  Result<Parsed> parse_not() {
    ++pos_;
    Result<Parsed> operand = parse_unary();
    if (!operand.ok()) return operand;
    // NOT adds one level, so kMaxQueryDepth-1 NOTs over a pattern of depth 1 reach exactly the
    // limit.
    return deeper(join(Condition::Kind::Not, std::move(operand->node), nullptr),
                  operand->depth + 1);
  }

  Result<Parsed> parse_group() {
    ++pos_;
    Result<Parsed> inner = parse_or();
    if (!inner.ok()) return inner;
    Status closed = expect(Token::Kind::RightParen, "expected `)`");
    if (!closed.ok()) return std::move(closed).take_error();
    // The inner result passes up unchanged, so redundant parentheses change neither the tree nor
    // its depth.
    return inner;
  }

  // Every arrow must be followed by a pattern. The whole path is one condition of depth 1 however
  // long it is.
  Result<Parsed> parse_path() {
    std::vector<NodePattern> patterns;
    while (next_is(Token::Kind::Arrow)) {
      ++pos_;
      Result<NodePattern> pattern = parse_node_pattern();
      if (!pattern.ok()) return std::move(pattern).take_error();
      patterns.push_back(std::move(*pattern));
    }
    return Parsed{std::make_shared<const Condition>(make_path(std::move(patterns)))};
  }

  // Without a relation word the relation is Descendant. The optional parenthesis holds exactly one
  // pattern, so `child (call:b OR call:c)` fails at the expected `)`.
  Result<Parsed> parse_relationship() {
    RelationKind kind = RelationKind::Descendant;
    if (next_is(Token::Kind::Relation)) {
      kind = tokens_[pos_].relation;
      ++pos_;
    }
    bool parenthesised = false;
    if (next_is(Token::Kind::LeftParen)) {
      ++pos_;
      parenthesised = true;
    }
    Result<NodePattern> pattern = parse_node_pattern();
    if (!pattern.ok()) return std::move(pattern).take_error();
    if (parenthesised) {
      Status closed = expect(Token::Kind::RightParen, "expected `)` after relationship pattern");
      if (!closed.ok()) return std::move(closed).take_error();
    }
    return Parsed{std::make_shared<const Condition>(make_relationship(std::move(*pattern), kind))};
  }

  Result<NodePattern> parse_node_pattern() {
    if (!next_is(Token::Kind::Atom)) return fail("expected a node pattern");
    std::string_view word = tokens_[pos_].word;
    ++pos_;
    // Only the first colon separates the kind, so the value keeps any further colons, as in
    // `call:a:b:c`.
    size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
      return fail("invalid pattern `" + std::string(word) + "`; expected `<kind>:<value>`");
    }
    std::string_view kind = word.substr(0, colon);
    std::string_view value = word.substr(colon + 1);
    NodePattern pattern;
    // Kind names are compared case-sensitively, so `Call:x` is rejected. `function_definition` is
    // a second spelling of Function.
    if (kind == "call") {
      pattern.kind = PatternKind::Call;
    } else if (kind == "class") {
      pattern.kind = PatternKind::Class;
    } else if (kind == "function" || kind == "function_definition") {
      pattern.kind = PatternKind::Function;
    } else if (kind == "import") {
      pattern.kind = PatternKind::Import;
    } else if (kind == "argument") {
      pattern.kind = PatternKind::Argument;
      // For arguments the next colon ends the key and the rest is the value. The key is therefore
      // checked before the value is parsed.
      size_t key_colon = value.find(':');
      if (key_colon == std::string_view::npos) {
        return fail("arguments require a key and value, for example `argument:timeout:30`");
      }
      Result<ArgumentKey> key = parse_argument_key(value.substr(0, key_colon));
      if (!key.ok()) return std::move(key).take_error();
      pattern.key = std::move(*key);
      value = value.substr(key_colon + 1);
    } else {
      return fail("unsupported pattern kind `" + std::string(kind) + "`");
    }
    // Variables are resolved here for every pattern, including the anchor, and value failures are
    // returned unchanged.
    Result<ValuePredicate> predicate = parse_value(value, variables_);
    if (!predicate.ok()) return std::move(predicate).take_error();
    pattern.value = std::move(*predicate);
    return pattern;
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // Current depth of NOT and group recursion, checked against `kMaxQueryDepth` in `parse_unary`.
  size_t nesting_ = 0;
  const StringMap& variables_;
};

}  // namespace

Result<Query> parse_query(std::string_view text, const StringMap& variables) {
  Result<std::vector<Token>> tokens = lex_query(text);
  // A lexing failure is returned before any parse is attempted, so an unterminated quote wins over
  // a later grammar error.
  if (!tokens.ok()) return std::move(tokens).take_error();
  return Parser(std::move(*tokens), variables).parse();
}

}  // namespace vorkel
