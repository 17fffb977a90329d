/*
 * Turns a query text into tokens in one pass over its code points. A pending word grows until a
 * blank, a parenthesis, an arrow or the end of the text ends it, and classify_word then makes it a
 * keyword, relation or atom token. Quote and escape state carries across code points, and
 * debug_render gives each token the text used in error messages.
 */
#include "query/lexer.h"

#include <utility>

#include "base/debug_text.h"
#include "base/text.h"

namespace vorkel {
namespace {

Token simple(Token::Kind kind) {
  Token token;
  token.kind = kind;
  return token;
}

Token relation(RelationKind kind) {
  Token token;
  token.kind = Token::Kind::Relation;
  token.relation = kind;
  return token;
}

// Keywords are recognised after quote removal, so "AND" and A"N"D are both `And`.
void classify_word(std::string& word, std::vector<Token>& tokens) {
  // An empty word pushes nothing, so runs of separators, or an empty pair of quotes between
  // blanks, add no token.
  if (word.empty()) return;
  if (word == "AND") {
    tokens.push_back(simple(Token::Kind::And));
  } else if (word == "OR") {
    tokens.push_back(simple(Token::Kind::Or));
  } else if (word == "NOT") {
    tokens.push_back(simple(Token::Kind::Not));
  } else if (word == "child") {
    tokens.push_back(relation(RelationKind::Child));
  } else if (word == "descendant") {
    tokens.push_back(relation(RelationKind::Descendant));
  } else if (word == "ancestor" || word == "inside") {
    tokens.push_back(relation(RelationKind::Ancestor));
  } else {
    Token atom;
    atom.word = std::move(word);
    tokens.push_back(std::move(atom));
  }
  // Clearing after the move resets the word, since a moved-from string is left in an unspecified
  // state, so the next word starts empty.
  word.clear();
}

}  // namespace

Result<std::vector<Token>> lex_query(std::string_view text) {
  std::vector<Token> tokens;
  std::string word;
  char32_t quote = 0;
  bool escaped = false;
  size_t i = 0;
  while (i < text.size()) {
    CodePoint read = next_code_point(text, i);
    // An invalid byte sequence is carried along as one ordinary character; it reads as U+FFFD,
    // none of the characters looked for here.
    char32_t c = read.value;
    std::string_view raw = text.substr(i, read.length);
    i += read.length;
    // The escape test comes before the quote test, so a backslash inside quotes stops the next
    // quote from closing them: 'a\'b' yields the word a\'b.
    if (escaped) {
      word += raw;
      escaped = false;
    } else if (c == '\\') {
      word += raw;
      escaped = true;
    } else if (quote != 0) {
      // Only the quote that opened the span closes it; the other kind is kept as content, as in
      // "it's".
      if (c == quote) {
        quote = 0;
      } else {
        word += raw;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (is_white_space(c)) {
      classify_word(word, tokens);
    } else if (c == '(') {
      classify_word(word, tokens);
      tokens.push_back(simple(Token::Kind::LeftParen));
    } else if (c == ')') {
      classify_word(word, tokens);
      tokens.push_back(simple(Token::Kind::RightParen));
    } else if (c == '-' && i < text.size() && text[i] == '>') {
      ++i;
      classify_word(word, tokens);
      tokens.push_back(simple(Token::Kind::Arrow));
    } else {
      word += raw;
    }
  }
  // An open quote is reported before emptiness, so a lone quote gives the unterminated error.
  if (quote != 0) return fail("unterminated quoted value");
  classify_word(word, tokens);
  if (tokens.empty()) return fail("the query cannot be empty");
  return tokens;
}

std::string debug_render(const Token& token) {
  switch (token.kind) {
    case Token::Kind::Atom: return "Atom(" + quoted_debug(token.word) + ")";
    case Token::Kind::And: return "And";
    case Token::Kind::Or: return "Or";
    case Token::Kind::Not: return "Not";
    case Token::Kind::Arrow: return "Arrow";
    case Token::Kind::Relation:
      switch (token.relation) {
        case RelationKind::Child: return "Relation(Child)";
        case RelationKind::Descendant: return "Relation(Descendant)";
        case RelationKind::Ancestor: return "Relation(Ancestor)";
      }
      break;
    case Token::Kind::LeftParen: return "LeftParen";
    case Token::Kind::RightParen: return "RightParen";
  }
  return "";
}

}  // namespace vorkel
