/*
 * Tests for `parse_query`, comparing each result as a `describe` string or an error message. They
 * cover the tree shape and binding of AND, OR, NOT, paths, groups and relation words, and argument
 * keys. They also check which failure is reported first, that variables are substituted at parse
 * time, that copies share their condition tree, and that deep nesting fails instead of overflowing
 * the stack.
 */
#include <gtest/gtest.h>

#include <string>

#include "query/query.h"
#include "query/query_debug.h"

namespace vorkel {
namespace {

// Turns success and failure into one string, so each case is a single comparison.
std::string parse(std::string_view text, const StringMap& variables = {}) {
  Result<Query> query = parse_query(text, variables);
  if (!query.ok()) return "error: " + query.error();
  return describe(*query);
}

struct QueryCase {
  std::string_view text;
  std::string_view parsed;
};

// In the descriptions, a bare pattern inside a condition becomes `Relationship(..., Descendant)`
// and the anchor stands before a top-level `AND`.
TEST(ParseQuery, Structure) {
  const QueryCase cases[] = {
      {"call:requests.get", R"(Call(Exact("requests.get")))"},
      {"class:*", "Class(Any)"},
      {"import:os", R"(Import(Exact("os")))"},
      {"function_definition:main", R"(Function(Exact("main")))"},
      {"function:main", R"(Function(Exact("main")))"},
      // The value may hold further colons.
      {"call:a:b:c", R"(Call(Exact("a:b:c")))"},
      {"call:", R"(Call(Exact("")))"},
      {"call:a AND call:b", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Descendant))"},
      // AND binds tighter than OR; chains nest to the left.
      {"call:a AND call:b OR call:c",
       R"(Call(Exact("a")) AND Or(Relationship(Call(Exact("b")), Descendant), Relationship(Call(Exact("c")), Descendant)))"},
      {"call:a AND call:b OR call:c OR call:d",
       R"(Call(Exact("a")) AND Or(Or(Relationship(Call(Exact("b")), Descendant), Relationship(Call(Exact("c")), Descendant)), Relationship(Call(Exact("d")), Descendant)))"},
      {"call:a AND call:b AND call:c OR call:d AND call:e",
       R"(Call(Exact("a")) AND Or(And(Relationship(Call(Exact("b")), Descendant), Relationship(Call(Exact("c")), Descendant)), And(Relationship(Call(Exact("d")), Descendant), Relationship(Call(Exact("e")), Descendant))))"},
      {"call:a AND call:b AND (call:c OR call:d)",
       R"(Call(Exact("a")) AND And(Relationship(Call(Exact("b")), Descendant), Or(Relationship(Call(Exact("c")), Descendant), Relationship(Call(Exact("d")), Descendant))))"},
      // NOT binds tightest.
      {"call:a AND NOT call:b AND call:c",
       R"(Call(Exact("a")) AND And(Not(Relationship(Call(Exact("b")), Descendant)), Relationship(Call(Exact("c")), Descendant)))"},
      {"call:a AND NOT NOT (call:b OR call:c)",
       R"(Call(Exact("a")) AND Not(Not(Or(Relationship(Call(Exact("b")), Descendant), Relationship(Call(Exact("c")), Descendant)))))"},
      // Paths: the arrow after the anchor starts the condition.
      {"call:a -> call:b -> call:c AND class:d",
       R"(Call(Exact("a")) AND And(Path[Call(Exact("b")), Call(Exact("c"))], Relationship(Class(Exact("d")), Descendant)))"},
      {"call:a -> call:b OR call:c",
       R"(Call(Exact("a")) AND Or(Path[Call(Exact("b"))], Relationship(Call(Exact("c")), Descendant)))"},
      {"call:a AND NOT -> call:b",
       R"(Call(Exact("a")) AND Not(Path[Call(Exact("b"))]))"},
      {"class:A->function:f->call:run",
       R"(Class(Exact("A")) AND Path[Function(Exact("f")), Call(Exact("run"))])"},
      // Relation words, with and without a parenthesis around their one pattern.
      {"call:a AND child(call:b)", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Child))"},
      {"call:a AND child call:b", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Child))"},
      {"call:a AND \"child\" call:b", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Child))"},
      {"call:a AND inside class:C", R"(Call(Exact("a")) AND Relationship(Class(Exact("C")), Ancestor))"},
      {"call:a AND ancestor (class:C)", R"(Call(Exact("a")) AND Relationship(Class(Exact("C")), Ancestor))"},
      {"call:a AND descendant call:b", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Descendant))"},
      {"call:a AND (child call:b)", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Child))"},
      {"call:a AND ((call:b))", R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Descendant))"},
      // A lower-case `and` is an ordinary word, and so is an escaped keyword.
      {"call:a AND call:and", R"(Call(Exact("a")) AND Relationship(Call(Exact("and")), Descendant))"},
      // Argument keys.
      {"call:open AND argument:mode:r",
       R"(Call(Exact("open")) AND Relationship(Argument(Keyword("mode"), Exact("r")), Descendant))"},
      {"call:f AND argument:0:exact:x",
       R"(Call(Exact("f")) AND Relationship(Argument(Index(0), Exact("x")), Descendant))"},
      {"call:f AND argument:+2:*", R"(Call(Exact("f")) AND Relationship(Argument(Index(2), Any), Descendant))"},
      {"call:f AND argument:007:x",
       R"(Call(Exact("f")) AND Relationship(Argument(Index(7), Exact("x")), Descendant))"},
      {"call:f AND argument:18446744073709551615:x",
       R"(Call(Exact("f")) AND Relationship(Argument(Index(18446744073709551615), Exact("x")), Descendant))"},
      {"call:f AND argument:_1:x",
       R"(Call(Exact("f")) AND Relationship(Argument(Keyword("_1"), Exact("x")), Descendant))"},
      {"call:f AND argument:*:$v",
       R"(Call(Exact("f")) AND Relationship(Argument(AnyArgument, Capture("v")), Descendant))"},
      {"call:f AND argument:k:", R"(Call(Exact("f")) AND Relationship(Argument(Keyword("k"), Exact("")), Descendant))"},
      {"call:f AND argument:k:a:b",
       R"(Call(Exact("f")) AND Relationship(Argument(Keyword("k"), Exact("a:b")), Descendant))"},
      {"call:f AND child argument:k:>=3",
       R"(Call(Exact("f")) AND Relationship(Argument(Keyword("k"), Ge(3)), Child))"},
      // An argument pattern may stand as the anchor; it simply never matches there.
      {"argument:*:*", "Argument(AnyArgument, Any)"},
      // Quoting keeps blanks and arrows in one value.
      {R"(call:"a b")", R"(Call(Exact("a b")))"},
      {R"("call:x->y")", R"(Call(Exact("x->y")))"},
  };
  // The query text is streamed with each failure so a broken row can be found.
  for (const QueryCase& c : cases) EXPECT_EQ(parse(c.text), c.parsed) << c.text;
}

// Each row fixes the exact message, so the checks also pin which failure is reported when several
// are present.
TEST(ParseQuery, Failures) {
  const QueryCase cases[] = {
      {"", "error: the query cannot be empty"},
      {"   ", "error: the query cannot be empty"},
      {R"("")", "error: the query cannot be empty"},
      {R"("call:x)", "error: unterminated quoted value"},
      // Lexing fails before any parse failure is looked at.
      {R"(call AND ")", "error: unterminated quoted value"},
      {"call:a OR call:b", "error: expected `AND` or `->` after the anchor"},
      {"call:a call:b", "error: expected `AND` or `->` after the anchor"},
      {"call:a )", "error: expected `AND` or `->` after the anchor"},
      {"call:a child call:b", "error: expected `AND` or `->` after the anchor"},
      {"call:a AND child (call:b OR call:c)", "error: expected `)` after relationship pattern"},
      {"call:a AND child (call:b", "error: expected `)` after relationship pattern"},
      {"call:a AND (call:b", "error: expected `)`"},
      {"call:a AND (call:b call:c)", "error: expected `)`"},
      {"call:a AND ()", "error: expected a node pattern"},
      {"call:a AND call:b )", "error: unexpected token `RightParen`"},
      {"call:a AND call:b call:c", "error: unexpected token `Atom(\"call:c\")`"},
      {"call:a AND call:b -> call:c", "error: unexpected token `Arrow`"},
      {"call:a AND call:b (call:c)", "error: unexpected token `LeftParen`"},
      {"call:a AND call:b NOT call:c", "error: unexpected token `Not`"},
      {"call:a AND call:b child call:c", "error: unexpected token `Relation(Child)`"},
      {"call:a AND call:b inside call:c", "error: unexpected token `Relation(Ancestor)`"},
      {R"(call:a AND call:b a\"b)", R"(error: unexpected token `Atom("a\\\"b")`)"},
      {"call:a AND call:b \"x\ty\"", R"(error: unexpected token `Atom("x\ty")`)"},
      {"(call:a)", "error: expected a node pattern"},
      {"child call:a", "error: expected a node pattern"},
      {"NOT call:a", "error: expected a node pattern"},
      {"-> call:a", "error: expected a node pattern"},
      {"call:a AND", "error: expected a node pattern"},
      {"call:a ->", "error: expected a node pattern"},
      {"call:a -> call:b ->", "error: expected a node pattern"},
      {"call:a AND child NOT call:b", "error: expected a node pattern"},
      {"call:a AND AND call:b", "error: expected a node pattern"},
      {"call:a AND call:b OR", "error: expected a node pattern"},
      {"call:a AND child", "error: expected a node pattern"},
      {"call:a AND child ()", "error: expected a node pattern"},
      {"call", "error: invalid pattern `call`; expected `<kind>:<value>`"},
      {"call:a AND class", "error: invalid pattern `class`; expected `<kind>:<value>`"},
      {"Call:x", "error: unsupported pattern kind `Call`"},
      {":x", "error: unsupported pattern kind ``"},
      {"method:x", "error: unsupported pattern kind `method`"},
      {"argument:timeout", "error: arguments require a key and value, for example `argument:timeout:30`"},
      {"argument:", "error: arguments require a key and value, for example `argument:timeout:30`"},
      {"argument:-1:x", "error: invalid argument key `-1`"},
      {"argument:1a:x", "error: invalid argument key `1a`"},
      {"argument:+:x", "error: invalid argument key `+`"},
      {"argument:++1:x", "error: invalid argument key `++1`"},
      {"argument::1", "error: invalid argument key ``"},
      {"argument:a.b:1", "error: invalid argument key `a.b`"},
      {"argument:18446744073709551616:x", "error: invalid argument key `18446744073709551616`"},
      // Within a pattern the key is tested before the value.
      {"argument:1a:$", "error: invalid argument key `1a`"},
      // Value failures come back unchanged.
      {"call:$", "error: invalid variable reference `$`"},
      {"call:a AND call:>x", "error: `x` is not a valid number"},
      // The first failure left to right wins.
      {"call:a AND Foo:x OR call", "error: unsupported pattern kind `Foo`"},
      {"call:a AND (call:$1", "error: invalid variable reference `$1`"},
  };
  for (const QueryCase& c : cases) EXPECT_EQ(parse(c.text), c.parsed) << c.text;
}

// A variable's text is parsed as a value in its own right: `contains:sec` becomes a Contains
// predicate and `1_0` compares as 10.
TEST(ParseQuery, VariablesReachEveryPattern) {
  StringMap variables = {{"fn", "requests.get"}, {"kw", "contains:sec"}, {"n", "1_0"}};
  EXPECT_EQ(parse("call:$fn AND argument:timeout:>$n AND argument:key:$kw", variables),
            R"(Call(Exact("requests.get")) AND And(Relationship(Argument(Keyword("timeout"), Gt(10)), Descendant), Relationship(Argument(Keyword("key"), Contains("sec")), Descendant)))");
  // The query keeps no reference to the variables.
  Result<Query> query = parse_query("call:${fn}", variables);
  // The map is cleared after parsing, so the later description can only come from data the query
  // holds itself.
  variables.clear();
  ASSERT_TRUE(query.ok());
  EXPECT_EQ(describe(*query), R"(Call(Exact("requests.get")))");
}

// Copying a query shares its condition subtrees: the copied root's left child points at the same
// node as the original's.
TEST(ParseQuery, CopiesShareTheirConditionTree) {
  Result<Query> query = parse_query("call:a AND call:b OR call:c", {});
  ASSERT_TRUE(query.ok());
  Query copy = *query;
  ASSERT_TRUE(copy.condition);
  EXPECT_EQ(copy.condition->left, query->condition->left);
  EXPECT_EQ(describe(copy), describe(*query));
}

// Builds `count` back-to-back copies of `unit`.
std::string repeat(std::string_view unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST(ParseQuery, DeepNestingFailsInsteadOfOverflowing) {
  const std::string too_deep =
      "error: the query is nested more than " + std::to_string(kMaxQueryDepth) + " levels deep";
  // Fifty thousand levels is far beyond the limit for NOT, groups, AND chains and OR chains alike,
  // so each of these must fail with the depth message.
  const size_t huge = 50000;
  EXPECT_EQ(parse("call:a AND " + repeat("NOT ", huge) + "call:b"), too_deep);
  EXPECT_EQ(parse("call:a AND " + repeat("(", huge) + "call:b" + repeat(")", huge)), too_deep);
  EXPECT_EQ(parse("call:a AND call:b" + repeat(" AND call:b", huge)), too_deep);
  EXPECT_EQ(parse("call:a AND call:b" + repeat(" OR call:b", huge)), too_deep);
  // Right at the limit the query is fine.
  std::string nots = parse("call:a AND " + repeat("NOT ", kMaxQueryDepth - 1) + "call:b");
  EXPECT_EQ(nots.rfind("Call(Exact(\"a\")) AND Not(Not(", 0), 0u) << nots.substr(0, 80);
  // kMaxQueryDepth groups bring the nesting count exactly to the limit without exceeding it.
  // Groups add no node, so the tree is a single relationship.
  std::string groups = parse("call:a AND " + repeat("(", kMaxQueryDepth) + "call:b" +
                             repeat(")", kMaxQueryDepth));
  EXPECT_EQ(groups, R"(Call(Exact("a")) AND Relationship(Call(Exact("b")), Descendant))");
  // kMaxQueryDepth operands in one AND chain give depth kMaxQueryDepth, the most accepted.
  std::string ands = parse("call:a AND call:b" + repeat(" AND call:b", kMaxQueryDepth - 1));
  EXPECT_EQ(ands.rfind("Call(Exact(\"a\")) AND And(", 0), 0u) << ands.substr(0, 80);
  // Long paths add no nesting.
  std::string path = parse("call:a" + repeat(" -> call:b", huge / 10));
  EXPECT_EQ(path.rfind("Call(Exact(\"a\")) AND Path[", 0), 0u);
}

}  // namespace
}  // namespace vorkel
