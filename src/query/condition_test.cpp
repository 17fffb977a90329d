#include "query/condition.h"

#include <gtest/gtest.h>

#include <string>

#include "match_testing.h"
#include "query/match.h"
#include "small_stack.h"

namespace vorkel {
namespace {

using match_testing::expect_matches;
using match_testing::parse_snippet;
using match_testing::query_of;
using match_testing::render;
using match_testing::select_node;

TEST(EvalCondition, ChildDescendantAncestor) {
  const std::string nested = "f(g(x))\n";
  const std::string methods =
      "def outer():\n"
      "    def inner():\n"
      "        run()\n";
  expect_matches({
      // A call inside another call's argument list is a child of the list, not of the call.
      {nested, "call:f AND child call:g", "call", "f", "[]"},
      {nested, "call:f AND call:g", "call", "f", "[{}]"},
      {nested, "call:f AND descendant call:g", "call", "f", "[{}]"},
      {nested, "call:g AND inside call:f", "call", "g", "[{}]"},
      {nested, "call:g AND ancestor call:f", "call", "g", "[{}]"},
      {nested, "call:f AND ancestor call:g", "call", "f", "[]"},
      {nested, "call:f AND call:f", "call", "f", "[]"},
      // The callee of a call is one of its named children.
      {"make()(x)\n", "call:$a AND child call:$c", "call", "make()(", R"x([{"a": "make()", "c": "make"}])x"},
      {"class A:\n    def m(self):\n        pass\n", "class:A AND child function:m",
       "class_definition", "", "[]"},
      {"class A:\n    def m(self):\n        pass\n", "class:A AND function:m", "class_definition",
       "", "[{}]"},
      // Ancestors nearest first; descendants in pre-order.
      {methods, "call:run AND inside function:$f", "call", "", R"([{"f": "inner"}, {"f": "outer"}])"},
      {methods, "function:outer AND function:$f", "function_definition", "", R"([{"f": "inner"}])"},
      {"def f():\n    a(b())\n    c()\n", "function:f AND call:$c", "function_definition", "",
       R"([{"c": "a"}, {"c": "b"}, {"c": "c"}])"},
      {"def f():\n    a(b())\n    c()\n", "function:f AND child call:*", "function_definition", "",
       "[]"},
  });
}

TEST(EvalCondition, ArgumentKeys) {
  expect_matches({
      // Keyword values go through the exact string-literal rule.
      {"open(f, mode='r')\n", "call:open AND argument:mode:r", "call", "", "[{}]"},
      {"open(f, mode=\"r\")\n", "call:open AND argument:mode:r", "call", "", "[{}]"},
      {"open(f, 'r')\n", "call:open AND argument:mode:r", "call", "", "[]"},
      {"open(f, 'r')\n", "call:open AND argument:1:r", "call", "", "[{}]"},
      {"open(f, 'r')\n", "call:open AND argument:1:$m", "call", "", R"([{"m": "'r'"}])"},
      // Index skips keyword arguments wherever they stand.
      {"f(a, key=1, b)\n", "call:f AND argument:0:$v", "call", "", R"([{"v": "a"}])"},
      {"f(a, key=1, b)\n", "call:f AND argument:1:$v", "call", "", R"([{"v": "b"}])"},
      {"f(a, key=1, b)\n", "call:f AND argument:2:*", "call", "", "[]"},
      {"f(a, key=1, b)\n", "call:f AND argument:18446744073709551615:*", "call", "", "[]"},
      {"f()\n", "call:f AND argument:0:*", "call", "", "[]"},
      // A comment between the arguments counts as one.
      {"f(a,  # note\n  b)\n", "call:f AND argument:1:$v", "call", "", R"([{"v": "# note"}])"},
      {"f(a,  # note\n  b)\n", "call:f AND argument:2:$v", "call", "", R"([{"v": "b"}])"},
      // Splats are not keyword arguments; a keyword stands for its value.
      {"f(*args, **kw, k=v)\n", "call:f AND argument:1:$v", "call", "", R"([{"v": "**kw"}])"},
      {"f(*args, **kw, k=v)\n", "call:f AND argument:*:$v", "call", "",
       R"([{"v": "*args"}, {"v": "**kw"}, {"v": "v"}])"},
      // Every keyword argument of the name counts.
      {"f(k=1, j=2, k=3)\n", "call:f AND argument:k:$v", "call", "", R"([{"v": "1"}, {"v": "3"}])"},
      {"f(k=1)\n", "call:f AND argument:j:*", "call", "", "[]"},
      {"f(k=1)\n", "call:f AND argument:k:>0", "call", "", "[{}]"},
      // A bare generator argument: its own named children are the arguments.
      {"f(x for x in y)\n", "call:f AND argument:*:$v", "call", "",
       R"([{"v": "x"}, {"v": "for x in y"}])"},
      // The relation word is not consulted.
      {"f(a)\n", "call:f AND child argument:0:a", "call", "", "[{}]"},
      {"f(a)\n", "call:f AND descendant argument:0:a", "call", "", "[{}]"},
      {"f(a)\n", "call:f AND inside argument:0:a", "call", "", "[{}]"},
      // Only the anchor's own arguments, never those of nested calls.
      {"f(g(a))\n", "call:f AND argument:0:a", "call", "", "[]"},
      // A node that is not a call has no arguments, so NOT of one always holds there.
      {"class A(B, k=1):\n    pass\n", "class:A AND argument:*:*", "class_definition", "", "[]"},
      {"class A(B, k=1):\n    pass\n", "class:A AND NOT argument:*:*", "class_definition", "",
       "[{}]"},
  });
}

TEST(EvalCondition, PathsGiveOneSetPerCompleteChain) {
  const std::string classes =
      "class A:\n"
      "    def f(self):\n"
      "        run()\n"
      "        run()\n"
      "    def g(self):\n"
      "        def f():\n"
      "            run()\n"
      "class B:\n"
      "    def f(self):\n"
      "        run()\n";
  expect_matches({
      {classes, "class:A -> function:f -> call:run", "class_definition", "", "[{}, {}, {}]"},
      {classes, "class:A -> function:$fn -> call:run", "class_definition", "",
       R"([{"fn": "f"}, {"fn": "f"}, {"fn": "g"}, {"fn": "f"}])"},
      {classes, "class:B -> function:f -> call:run", "class_definition", "class B", "[{}]"},
      {classes, "class:A -> function:g -> function:f", "class_definition", "", "[{}]"},
      {classes, "class:A -> function:f -> function:g", "class_definition", "", "[]"},
      {classes, "class:A -> call:run -> call:*", "class_definition", "", "[]"},
      // Ordered by the first node, then the second.
      {"def f():\n    a(b(c()))\n", "function:f -> call:$x -> call:$y", "function_definition", "",
       R"([{"x": "a", "y": "b"}, {"x": "a", "y": "c"}, {"x": "b", "y": "c"}])"},
      // A chain of one is a descendant search.
      {"def f():\n    a(b())\n", "function:f -> call:$c", "function_definition", "",
       R"([{"c": "a"}, {"c": "b"}])"},
      // An argument step never matches.
      {"def f():\n    a(1)\n", "function:f -> call:a -> argument:0:1", "function_definition", "",
       "[]"},
      {"def run():\n    run()\n    walk()\n", "function:$n -> call:$n", "function_definition", "",
       R"([{"n": "run"}])"},
  });
}

TEST(EvalCondition, CapturesFlowThroughAndOrNot) {
  expect_matches({
      // OR: left then right, every set kept, equal ones included.
      {"f(g())\n", "call:f AND (call:g OR call:g)", "call", "f", "[{}, {}]"},
      {"f(g(x))\n", "call:f AND (call:$a OR argument:0:$b)", "call", "f",
       R"x([{"a": "g"}, {"b": "g(x)"}])x"},
      {"f(g())\n", "call:f AND (call:h OR call:$a)", "call", "f", R"([{"a": "g"}])"},
      // AND: the right operand runs once per left set, with that set's captures.
      {"f(g(), h())\n", "call:f AND call:$x AND call:$y", "call", "f",
       R"([{"x": "g", "y": "g"}, {"x": "g", "y": "h"}, {"x": "h", "y": "g"}, {"x": "h", "y": "h"}])"},
      {"f(a, a)\n", "call:f AND argument:0:$v AND argument:1:$v", "call", "", R"([{"v": "a"}])"},
      {"f(a, b)\n", "call:f AND argument:0:$v AND argument:1:$v", "call", "", "[]"},
      {"f(a, b)\n", "call:f AND call:nothing AND argument:0:$v", "call", "", "[]"},
      // NOT: the incoming set once when the operand fails, no inner captures.
      {"f(1)\n", "call:f AND NOT call:$x", "call", "", "[{}]"},
      {"f(g())\n", "call:f AND NOT call:$x", "call", "f", "[]"},
      {"f(g())\n", "call:f AND NOT NOT call:$x", "call", "f", "[{}]"},
      {"f(g(), h())\n", "call:$c AND NOT call:k", "call", "f", R"([{"c": "f"}])"},
      // NOT sees the captures made before it.
      {"f(a, b)\n", "call:f AND argument:0:$x AND NOT argument:1:$x", "call", "", R"([{"x": "a"}])"},
      {"f(a, a)\n", "call:f AND argument:0:$x AND NOT argument:1:$x", "call", "", "[]"},
      // Every operand is evaluated at the anchor: `inside` here looks up from f, not from g.
      {"f(g(g()))\n", "call:f AND call:$x AND NOT (call:$x AND inside call:$x)", "call", "f",
       R"([{"x": "g"}, {"x": "g"}])"},
      {"def f():\n    log()\n", "function:f AND NOT inside class:*", "function_definition", "",
       "[{}]"},
      {"class C:\n    def f():\n        log()\n", "function:f AND NOT inside class:*",
       "function_definition", "", "[]"},
  });
}

// A path of no steps, which the parser never makes.
TEST(EvalCondition, EmptyPathYieldsTheIncomingSet) {
  match_testing::Snippet snippet = parse_snippet("f()\n");
  CaptureSet incoming{{"k", "v"}};
  EXPECT_EQ(render(collect_matches(each_condition_match, snippet.tree.root(), snippet.source,
                                   make_path({}), snippet.scopes, incoming)),
            R"([{"k": "v"}])");
}

// A keyword is matched against the argument's name, never its value, and a positional
// argument has none; names the parser would refuse are tried too.
TEST(EvalCondition, FindKeywordArgument) {
  match_testing::Snippet snippet = parse_snippet("f(a, mode='r', *m)\n");
  std::optional<TSNode> call = select_node(snippet, "call");
  ASSERT_TRUE(call);
  auto values = [&](std::string keyword) {
    NodePattern pattern;
    pattern.kind = PatternKind::Argument;
    pattern.key.kind = ArgumentKey::Kind::Keyword;
    pattern.key.keyword = std::move(keyword);
    pattern.value.kind = ValuePredicate::Kind::Capture;
    pattern.value.text = "v";
    return render(collect_matches(each_condition_match, *call, snippet.source,
                                  make_relationship(pattern, RelationKind::Child), snippet.scopes,
                                  CaptureSet{}));
  };
  EXPECT_EQ(values("mode"), R"([{"v": "'r'"}])");
  EXPECT_EQ(values("mod"), "[]");
  EXPECT_EQ(values("'r'"), "[]");
  EXPECT_EQ(values("a"), "[]");
}

TEST(EvalCondition, DeepTreesDoNotExhaustASmallStack) {
  // f(f(f(...h(g())...))): two tree levels per call.
  constexpr size_t kDepth = 20000;
  std::string source;
  for (size_t i = 0; i < kDepth; ++i) source += "f(";
  source += "h(g())";
  source += std::string(kDepth, ')');
  source += "\n";
  ASSERT_TRUE(run_on_stack(kWorkerStackSize, [&] {
    match_testing::Snippet snippet = parse_snippet(source);
    TSNode outer = *select_node(snippet, "call");
    std::optional<TSNode> inner = select_node(snippet, "call", "g()");
    ASSERT_TRUE(inner);
    auto count = [&](TSNode node, std::string_view text) {
      return match_query(node, snippet.source, query_of(text), snippet.scopes).size();
    };
    EXPECT_EQ(count(outer, "call:f AND call:g"), 1u);
    EXPECT_EQ(count(outer, "call:f AND call:f"), kDepth - 1);
    EXPECT_EQ(count(outer, "call:f -> call:h -> call:g"), 1u);
    EXPECT_EQ(count(*inner, "call:g AND inside call:f"), kDepth);
    EXPECT_EQ(count(*inner, "call:g AND inside call:h"), 1u);
  }));
}

TEST(EvalCondition, DeepestQueriesFitASmallStack) {
  // The deepest condition trees the parser accepts, in several shapes: long chains of one
  // operator, and operators alternating through groups.
  std::string nots = "call:f AND ";
  for (size_t i = 1; i < kMaxQueryDepth; ++i) nots += "NOT ";
  nots += "call:g";
  std::string ands = "call:f AND call:$x";
  std::string ors = "call:f AND call:g";
  for (size_t i = 1; i < kMaxQueryDepth; ++i) {
    ands += " AND call:$x";
    ors += " OR call:g";
  }
  // Two tree levels per step: NOT (g AND ...) and (x AND (x OR ...)).
  constexpr size_t kSteps = (kMaxQueryDepth - 1) / 2;
  std::string not_and = "call:f AND ";
  std::string and_or = "call:f AND ";
  for (size_t i = 0; i < kSteps; ++i) {
    not_and += "NOT (call:g AND ";
    and_or += "(call:$x AND (call:$x OR ";
  }
  not_and += "call:g" + std::string(kSteps, ')');
  and_or += "call:$x" + std::string(2 * kSteps, ')');
  // Queries are parsed on the main thread, as in a run; only evaluation is on a worker.
  Query deep_not = query_of(nots);
  Query deep_and = query_of(ands);
  Query deep_or = query_of(ors);
  Query deep_not_and = query_of(not_and);
  Query deep_and_or = query_of(and_or);
  ASSERT_TRUE(run_on_stack(kWorkerStackSize, [&] {
    match_testing::Snippet snippet = parse_snippet("f(g())\n");
    TSNode outer = *select_node(snippet, "call");
    auto run = [&](const Query& query) {
      return match_query(outer, snippet.source, query, snippet.scopes);
    };
    // An odd number of NOTs over a condition that holds.
    EXPECT_EQ(render(run(deep_not)), "[]");
    EXPECT_EQ(render(run(deep_and)), R"([{"x": "g"}])");
    EXPECT_EQ(run(deep_or).size(), kMaxQueryDepth);
    // Each step negates the one inside it; an odd number of steps over a holding core.
    EXPECT_EQ(render(run(deep_not_and)), kSteps % 2 == 1 ? "[]" : "[{}]");
    // Each step yields its own set, then those of the step inside.
    EXPECT_EQ(run(deep_and_or).size(), kSteps + 1);
  }));
}

}  // namespace
}  // namespace vorkel
