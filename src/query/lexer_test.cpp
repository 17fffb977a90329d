#include "query/lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

// The tokens of a text rendered and joined by blanks, or "error: " and the message.
std::string lex(std::string_view text) {
  Result<std::vector<Token>> tokens = lex_query(text);
  if (!tokens.ok()) return "error: " + tokens.error();
  std::string out;
  for (const Token& token : *tokens) {
    if (!out.empty()) out += ' ';
    out += debug_render(token);
  }
  return out;
}

struct LexCase {
  std::string_view text;
  std::string_view tokens;
};

TEST(Lexer, SplitsWordsAndClassifiesKeywords) {
  const LexCase cases[] = {
      {"call:requests.get", R"(Atom("call:requests.get"))"},
      {"call:a AND NOT call:b OR call:c",
       R"(Atom("call:a") And Not Atom("call:b") Or Atom("call:c"))"},
      {"child descendant ancestor inside",
       "Relation(Child) Relation(Descendant) Relation(Ancestor) Relation(Ancestor)"},
      // Keywords are case-sensitive and compared whole.
      {"and Or ANDY Child", R"(Atom("and") Atom("Or") Atom("ANDY") Atom("Child"))"},
      // Quote removal happens before classification.
      {R"("AND" A"N"D 'child')", "And And Relation(Child)"},
      // A backslash stays in the word, so an escaped keyword is an atom.
      {R"(\AND)", R"(Atom("\\AND"))"},
      {"child(call:b)", R"(Relation(Child) LeftParen Atom("call:b") RightParen)"},
      {"(a)(b)", R"(LeftParen Atom("a") RightParen LeftParen Atom("b") RightParen)"},
      // Arrows split words even mid-word; a lone `-` or `>` does not.
      {"call:a->call:b", R"(Atom("call:a") Arrow Atom("call:b"))"},
      {"argument:x:->5", R"(Atom("argument:x:") Arrow Atom("5"))"},
      {"a-b >c a- ->", R"(Atom("a-b") Atom(">c") Atom("a-") Arrow)"},
      {"a-->b", R"(Atom("a-") Arrow Atom("b"))"},
      {"->->", "Arrow Arrow"},
      // Quotes keep blanks, parentheses and arrows inside the word.
      {R"("argument:x:->5")", R"(Atom("argument:x:->5"))"},
      {R"(call:"a b" "call:a b")", R"(Atom("call:a b") Atom("call:a b"))"},
      {R"('a "b" (c)')", R"x(Atom("a \"b\" (c)"))x"},
      {R"("it's")", R"(Atom("it's"))"},
      // Empty quotes yield nothing between blanks but join words around them.
      {R"(a "" b)", R"(Atom("a") Atom("b"))"},
      {R"(a""b)", R"(Atom("ab"))"},
      // Escapes: the next character loses its meaning, the backslash stays.
      {R"(a\ b)", R"(Atom("a\\ b"))"},
      {R"("x\"y")", R"(Atom("x\\\"y"))"},
      {R"(a\(b a\-)", R"(Atom("a\\(b") Atom("a\\-"))"},
      {R"(a\->b)", R"(Atom("a\\->b"))"},
      {R"(regex:\d+)", R"(Atom("regex:\\d+"))"},
      {"a\\", R"(Atom("a\\"))"},
      {"\\", R"(Atom("\\"))"},
      // An escaped closing quote does not close the quote.
      {R"('a\'b')", R"(Atom("a\\'b"))"},
      // Unicode White_Space separates words; U+200B does not.
      {"a\u00a0b\u3000c\u2028d\u0085e", R"(Atom("a") Atom("b") Atom("c") Atom("d") Atom("e"))"},
      {"a\u200bb", R"(Atom("a\u{200b}b"))"},
      // An escaped no-break space stays in the word.
      {"a\\\u00a0b", "Atom(\"a\\\\\\u{a0}b\")"},
      {"\tcall:x\r\n", R"(Atom("call:x"))"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST(Lexer, Failures) {
  const LexCase cases[] = {
      {"", "error: the query cannot be empty"},
      {" \t\u3000", "error: the query cannot be empty"},
      {R"("")", "error: the query cannot be empty"},
      {R"('' "")", "error: the query cannot be empty"},
      {R"("call:x)", "error: unterminated quoted value"},
      {R"(call:x ')", "error: unterminated quoted value"},
      // An escaped quote cannot close the quote it is in.
      {R"("a\")", "error: unterminated quoted value"},
      // Unterminated is tested before empty.
      {R"(")", "error: unterminated quoted value"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST(Lexer, InvalidUtf8IsCarriedAsWordBytes) {
  Result<std::vector<Token>> tokens = lex_query("call:a\xff\xfe b");
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 2u);
  EXPECT_EQ((*tokens)[0].word, "call:a\xff\xfe");
}

}  // namespace
}  // namespace vorkel
