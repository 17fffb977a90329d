#pragma once

// The query lexer: splits a query text into words, keywords, arrows and parentheses.
// Tokens live only inside parse_query.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "query/query.h"

namespace vorkel {

struct Token {
  enum class Kind : uint8_t { Atom, And, Or, Not, Arrow, Relation, LeftParen, RightParen };

  Kind kind = Kind::Atom;
  // Atom: the word after quote removal (backslashes kept).
  std::string word;
  // Relation: the relation word's kind.
  RelationKind relation = RelationKind::Descendant;

  friend bool operator==(const Token&, const Token&) = default;
};

// The whole text as tokens, or "unterminated quoted value" / "the query cannot be empty".
Result<std::vector<Token>> lex_query(std::string_view text);

// The rendering used in "unexpected token `{}`": Atom("call:c"), And, Relation(Child), ...
std::string debug_render(const Token& token);

}  // namespace vorkel
