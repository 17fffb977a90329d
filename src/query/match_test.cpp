/*
 * Tests for query matching over small parsed Python snippets. Most cases are rows for
 * `expect_matches`: a source, a query, a node type and a text that pick the node to try, and the
 * expected capture sets rendered as a list. `[]` means no match and each `{...}` is one match. The
 * later tests check helpers against the matcher itself: `pattern_node_kinds` against
 * `each_node_pattern_match`, `may_hold_pattern_kinds` against what lies below a node, and
 * `first_query_match` with and without a precomputed callee. The last test shares one `Query`
 * across threads.
 */
#include "query/match.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "match_testing.h"

namespace vorkel {
namespace {

using match_testing::expect_matches;
using match_testing::parse_snippet;
using match_testing::query_of;
using match_testing::render;
using match_testing::select_node;

// A pattern's value is tested against the text its kind picks out, not the node's full text. That
// is why `'call:print(x)'` finds nothing on `print(x)`, while `call:$c` captures just `print`. The
// kind is tested too, so `call:print` is empty at the `argument_list` below the call.
TEST(MatchQuery, PatternKindsTestTheirOwnNodeKindAndText) {
  expect_matches({
      {"print(x)\n", "call:print", "call", "", "[{}]"},
      {"print(x)\n", "call:print", "argument_list", "", "[]"},
      {"print(x)\n", "'call:print(x)'", "call", "", "[]"},
      {"print(x)\n", "call:$c", "call", "", R"([{"c": "print"}])"},
      // A class pattern tests the name only, never the bases or the body.
      {"class A(B):\n    x = 1\n", "class:A", "class_definition", "", "[{}]"},
      {"class A(B):\n    x = 1\n", "class:B", "class_definition", "", "[]"},
      {"class A(B):\n    x = 1\n", "class:contains:x", "class_definition", "", "[]"},
      {"class A(B):\n    x = 1\n", "class:A", "identifier", "A", "[]"},
      // A decorated definition matches at its inner definition node only.
      {"@wrap\ndef f():\n    pass\n", "function:f", "decorated_definition", "", "[]"},
      {"@wrap\ndef f():\n    pass\n", "function:f", "function_definition", "", "[{}]"},
      {"@wrap\ndef f():\n    pass\n", "function_definition:$n", "function_definition", "",
       R"([{"n": "f"}])"},
      {"async def f():\n    pass\n", "function:f", "function_definition", "", "[{}]"},
      {"class f:\n    pass\n", "function:f", "class_definition", "", "[]"},
      {"def f():\n    pass\n", "class:f", "function_definition", "", "[]"},
      // An argument pattern never matches as the anchor.
      {"f(1)\n", "argument:*:*", "call", "", "[]"},
      {"f(1)\n", "argument:0:1", "call", "", "[]"},
  });
}

// An import statement yields one candidate per name-like node inside it, in pre-order, and each
// candidate that passes the value gives its own set. `import os.path as p` offers the aliased
// text, the dotted name, its two identifiers and the alias: five texts for `import:$n`. A pattern
// matching several of them, as `import:os` does on `import os`, yields several empty sets.
TEST(MatchQuery, ImportNamesInPreOrder) {
  expect_matches({
      // A one-component dotted name and its identifier have the same text.
      {"import os\n", "import:os", "import_statement", "", "[{}, {}]"},
      {"import os.path as p\n", "import:$n", "import_statement", "",
       R"([{"n": "os.path as p"}, {"n": "os.path"}, {"n": "os"}, {"n": "path"}, {"n": "p"}])"},
      {"import os.path as p\n", "import:os", "import_statement", "", "[{}]"},
      {"import os.path as p\n", "import:os.path", "import_statement", "", "[{}]"},
      {"import os.path as p\n", "import:p", "import_statement", "", "[{}]"},
      {"import os.path as p\n", "'import:os.path as p'", "import_statement", "", "[{}]"},
      // The statement's own text is not tested.
      {"import os.path as p\n", "'import:import os.path as p'", "import_statement", "", "[]"},
      {"from m import x\n", "import:$n", "import_from_statement", "",
       R"([{"n": "m"}, {"n": "m"}, {"n": "x"}, {"n": "x"}])"},
      // The relative module `.` and its import prefix have the same text.
      {"from . import x\n", "import:$n", "import_from_statement", "",
       R"([{"n": "."}, {"n": "."}, {"n": "x"}, {"n": "x"}])"},
      {"from m import *\n", "import:*", "import_from_statement", "", "[{}, {}, {}]"},
      {"import a, b\n", "import:starts_with:b", "import_statement", "", "[{}, {}]"},
      {"import os\n", "import:os", "dotted_name", "", "[]"},
  });
}

// A call yields its raw callee text first and then the name resolved through the scopes, so an
// aliased call gives two sets for `call:*`. When a local binding hides the import, only the raw
// text is offered, and exact values fail even on that text; `contains`, `starts_with`,
// `ends_with`, `regex` and captures still test it.
TEST(MatchQuery, CallsMatchRawCalleeThenQualifiedName) {
  // `np` is bound only by the import, so `np.array` resolves to `numpy.array`.
  const std::string aliased = "import numpy as np\nnp.array(x)\n";
  // The assignment rebinds `np` at module level before the call, hiding the import.
  const std::string shadowed = "import numpy as np\nnp = load()\nnp.array(x)\n";
  expect_matches({
      {aliased, "call:numpy.array", "call", "np.array", "[{}]"},
      {aliased, "call:np.array", "call", "np.array", "[{}]"},
      {aliased, "call:*", "call", "np.array", "[{}, {}]"},
      {aliased, "call:$f", "call", "np.array", R"([{"f": "np.array"}, {"f": "numpy.array"}])"},
      {aliased, "call:contains:array", "call", "np.array", "[{}, {}]"},
      {aliased, "call:starts_with:numpy.", "call", "np.array", "[{}]"},
      {aliased, "call:regex:^np\\.", "call", "np.array", "[{}]"},
      {"import os.path\nos.path.join(a)\n", "call:os.path.join", "call", "", "[{}, {}]"},
      {"from os import path\npath.join(a)\n", "call:$f", "call", "",
       R"([{"f": "path.join"}, {"f": "os.path.join"}])"},
      {"from requests import get as fetch\nfetch(u)\n", "call:requests.get", "call", "", "[{}]"},
      // A local binding hides the import: no exact value matches, not even the raw text.
      {shadowed, "call:np.array", "call", "np.array", "[]"},
      {shadowed, "call:numpy.array", "call", "np.array", "[]"},
      {shadowed, "call:exact:np.array", "call", "np.array", "[]"},
      {shadowed, "call:contains:array", "call", "np.array", "[{}]"},
      {shadowed, "call:starts_with:np.", "call", "np.array", "[{}]"},
      {shadowed, "call:ends_with:array", "call", "np.array", "[{}]"},
      {shadowed, "call:regex:array$", "call", "np.array", "[{}]"},
      {shadowed, "call:*", "call", "np.array", "[{}]"},
      {shadowed, "call:$f", "call", "np.array", R"([{"f": "np.array"}])"},
      {"import numpy as np\nnp = 1\nnp.array(x)\n", "call:<1", "call", "np.array", "[]"},
      // Shadowing inside a function leaves the module-level call resolved.
      {"import numpy as np\ndef f():\n    np = 2\n    np.zeros()\nnp.ones()\n", "call:$f", "call",
       "np.zeros", R"([{"f": "np.zeros"}])"},
      {"import numpy as np\ndef f():\n    np = 2\n    np.zeros()\nnp.ones()\n", "call:$f", "call",
       "np.ones", R"([{"f": "np.ones"}, {"f": "numpy.ones"}])"},
      // No import involved: the raw callee text only.
      {"make().run()\n", "call:$f", "call", "make().run", R"([{"f": "make().run"}])"},
      {"obj[0].run()\n", "call:obj[0].run", "call", "", "[{}]"},
      {"x = 1\nx.run()\n", "call:x.run", "call", "x.run", "[{}]"},
      {"print(1)\n", "call:print", "call", "", "[{}]"},
  });
}

// A capture name used in both the anchor and the condition must take the same text in both: `run`
// agrees with `run`, `walk` and `run` do not. In the last row the two anchor sets, raw and
// resolved callee, are each joined with the argument capture, which gives two results.
TEST(MatchQuery, RepeatedCaptureNameMustAgree) {
  expect_matches({
      {"def run():\n    run()\n", "function:$n AND call:$n", "function_definition", "",
       R"([{"n": "run"}])"},
      {"def walk():\n    run()\n", "function:$n AND call:$n", "function_definition", "", "[]"},
      // Each anchor set is carried into the condition on its own.
      {"import numpy as np\nnp.array(x)\n", "call:$f AND argument:0:$a", "call", "np.array",
       R"([{"a": "x", "f": "np.array"}, {"a": "x", "f": "numpy.array"}])"},
  });
}

// A node whose span runs past the end of the source string given to `match_query` yields no match,
// rather than having its text read out of range.
TEST(MatchQuery, NodeOutsideTheSourceDoesNotMatch) {
  match_testing::Snippet snippet = parse_snippet("class A:\n    pass\n");
  std::optional<TSNode> node = select_node(snippet, "class_definition");
  ASSERT_TRUE(node);
  Query query = query_of("class:*");
  // Five bytes keep only `class`, far shorter than the `class_definition` node's span.
  std::string_view cut = std::string_view(snippet.source).substr(0, 5);
  EXPECT_EQ(render(match_query(*node, cut, query, snippet.scopes)), "[]");
  EXPECT_EQ(render(match_query(*node, snippet.source, query, snippet.scopes)), "[{}]");
}

// Every kind of node a pattern kind can meet, with imports the resolver follows.
const char kEveryKind[] =
    "import os.path as p\n"
    "from . import sibling\n"
    "from m import (x as y, z)\n"
    "@wrap(p.join('a'))\n"
    "class A(Base, metaclass=M):\n"
    "    async def f(self, *a, k=1, **kw):\n"
    "        return [y(i) for i in z(k)] or (lambda: x.run())()\n"
    "def g(v: int = 2) -> None:\n"
    "    sibling.go(v, key=f'{p.join(v)}')  # note\n";

// For each pattern kind with the value `*`, the node kinds reported by `pattern_node_kinds` must
// be exactly the nodes at which `each_node_pattern_match` yields a set, checked at every named
// node of `kEveryKind`.
TEST(PatternNodeKinds, AgreeWithTheMatchersKindTest) {
  match_testing::Snippet snippet = parse_snippet(kEveryKind);
  const PatternKind kinds[] = {PatternKind::Call, PatternKind::Class, PatternKind::Function,
                               PatternKind::Import, PatternKind::Argument};
  for (PatternKind kind : kinds) {
    NodePattern pattern;
    pattern.kind = kind;  // the value `*`: every node of a tested kind matches
    NodeKinds node_kinds = pattern_node_kinds(kind);
    size_t matched = 0;
    NamedDescendants walk(snippet.tree.root());
    while (std::optional<TSNode> node = walk.next()) {
      // The pattern is tried on its own, with no incoming captures, so only its kind and value
      // decide.
      MatchResult sets = collect_matches(each_node_pattern_match, *node, snippet.source, pattern,
                                         snippet.scopes, CaptureSet{});
      bool matches = !sets.empty();
      matched += matches;
      // Both directions are checked: a match outside the reported kinds fails, and so does a
      // reported kind that did not match.
      EXPECT_EQ(matches, node_kinds.contains(ts_node_symbol(*node)))
          << static_cast<int>(kind) << " at " << ts_node_type(*node);
    }
    // An argument pattern never matches as an anchor, so its count must be zero. Every other kind
    // has to match somewhere, which keeps the comparison above from passing on an empty set.
    EXPECT_EQ(matched > 0, kind != PatternKind::Argument) << static_cast<int>(kind);
  }
}

// Where `may_hold_pattern_kinds` says a node cannot hold any pattern kind, no named node below it
// may have a kind from the call, class, function or import sets. The walk skips nothing, so nodes
// below an open node are checked too.
TEST(PatternNodeKinds, NothingOfThemBelowAStringWithoutBraces) {
  match_testing::Snippet snippet = parse_snippet(
      std::string(kEveryKind) +
      "\"\"\"Doc with f(x) and class A: and import os.\"\"\"\n"
      "s = f'{g(1)}' + 'h(2)' + b'k(3)' + f'plain' + '{}'.format(4)\n");
  NodeKinds every[] = {
      pattern_node_kinds(PatternKind::Call), pattern_node_kinds(PatternKind::Class),
      pattern_node_kinds(PatternKind::Function), pattern_node_kinds(PatternKind::Import)};
  size_t closed = 0, open_strings = 0;
  NamedDescendants walk(snippet.tree.root());
  while (std::optional<TSNode> node = walk.next()) {
    bool may_hold = may_hold_pattern_kinds(*node, snippet.source);
    // Every `string` node is counted by its verdict. The appended line mixes plain, bytes and
    // f-strings, so both verdicts are reached.
    if (std::string_view(ts_node_type(*node)) == "string") (may_hold ? open_strings : closed)++;
    if (may_hold) continue;
    NamedDescendants below(*node);
    while (std::optional<TSNode> inner = below.next()) {
      for (const NodeKinds& kinds : every) EXPECT_FALSE(kinds.contains(ts_node_symbol(*inner)));
    }
  }
  // These lower bounds show both branches were taken, so the check above was not passed by a
  // snippet with no strings of either sort.
  EXPECT_GE(closed, 5u);
  EXPECT_GE(open_strings, 2u);
}

// Passing the callee computed by `call_callee` to `first_query_match` must give the same set as
// letting it work the callee out, for queries that do and do not involve calls.
TEST(FirstQueryMatch, WithTheCalleeTakenBeforehandGivesTheSameSet) {
  match_testing::Snippet snippet = parse_snippet(
      std::string(kEveryKind) + "import numpy as np\nnp.array(1)\nnp = 2\nnp.array(2)\nmake()()\n");
  const char* queries[] = {"call:numpy.array", "call:np.array", "call:$f", "call:*",
                           "call:contains:join AND argument:0:$a", "call:os.path.join",
                           "call:$f AND NOT inside class:*", "function:*", "argument:0:1"};
  for (const char* text : queries) {
    Query query = query_of(text);
    size_t matched = 0;
    NamedDescendants walk(snippet.tree.root());
    while (std::optional<TSNode> node = walk.next()) {
      std::optional<CallCallee> callee = call_callee(*node, snippet.source, snippet.scopes);
      std::optional<CaptureSet> plain =
          first_query_match(*node, snippet.source, query, snippet.scopes);
      EXPECT_EQ(first_query_match(*node, snippet.source, query, snippet.scopes, callee), plain)
          << text << " at " << ts_node_type(*node) << " " << ts_node_start_byte(*node);
      // `call_callee` yields a value exactly at `call` nodes, so every other node passes an empty
      // callee.
      EXPECT_EQ(callee.has_value(), std::string_view(ts_node_type(*node)) == "call");
      matched += plain.has_value();
    }
    // Only `argument:0:1` may match nowhere, since an argument anchor never matches.
    EXPECT_EQ(matched > 0, std::string_view(text) != "argument:0:1") << text;
  }
}

// Every result at every named node of a snippet, one line per matching node.
std::string match_every_node(const std::string& source, const Query& query) {
  match_testing::Snippet snippet = parse_snippet(source);
  std::string lines;
  NamedDescendants walk(snippet.tree.root());
  while (std::optional<TSNode> node = walk.next()) {
    MatchResult result = match_query(*node, snippet.source, query, snippet.scopes);
    if (result.empty()) continue;
    // Each line starts with the node's start byte, so two runs compare line by line and a
    // difference shows where it arose.
    lines += std::to_string(ts_node_start_byte(*node)) + " " + render(result) + "\n";
  }
  return lines;
}

// One `Query` is read by four threads at once, and each must produce the same lines as a
// single-threaded run on the same source.
TEST(MatchQuery, OneQuerySharedByManyThreads) {
  std::string source = "import numpy as np\n";
  for (int i = 0; i < 50; ++i) {
    source += "np.array(a" + std::to_string(i) + ", k=" + std::to_string(i) + ")\n";
    // Each function takes `np` as a parameter, so half of the calls are shadowed and take the
    // raw-text path.
    source += "def f" + std::to_string(i) + "(np):\n    np.zeros(" + std::to_string(i) + ")\n";
  }
  // Regex, capture, keyword comparison and NOT are combined so that each shared part of the query
  // is read from every thread.
  Query query = query_of("'call:regex:^(np|numpy)[.]' AND argument:*:$a AND NOT argument:k:>25");
  std::string expected = match_every_node(source, query);
  // An empty expectation would let identical empty outputs pass.
  ASSERT_FALSE(expected.empty());
  // `seen` is sized before any thread starts, so the vector never reallocates and each thread's
  // reference to its own element stays valid.
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::string& result : seen) {
    threads.emplace_back([&] { result = match_every_node(source, query); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : seen) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace vorkel
