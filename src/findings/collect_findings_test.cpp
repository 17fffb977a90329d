/*
 * Tests first_line, the single-rule walk and the several-rule walk on small Python sources parsed
 * through Parsed. Plain lambdas or CallsStartingWith objects stand in for the query evaluator, so
 * each test decides exactly which nodes match. Results are compared as "line:column text" strings
 * or as whole Finding values. The several-rule tests check a combined walk against one walk per
 * rule, and count the nodes each matcher is offered to show which nodes the walk passes over.
 */
#include "findings/collect_findings.h"

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <vector>

#include "findings/suppression.h"
#include "query/syntax/python_parser.h"
#include "small_stack.h"

namespace vorkel {
namespace {

// A parsed source kept alive with its tree.
class Parsed {
 public:
  // On a parser or parse failure the constructor returns early with tree_ left
  // default-constructed; ADD_FAILURE is non-fatal, so the test body still goes on.
  explicit Parsed(std::string source) : source_(std::move(source)) {
    Result<PythonParser> parser = new_python_parser();
    if (!parser.ok()) {
      ADD_FAILURE() << parser.error();
      return;
    }
    // Parses source_, the member, because the argument `source` was moved from above.
    Result<SyntaxTree> tree = parse_source(*parser, "m.py", source_);
    if (!tree.ok()) {
      ADD_FAILURE() << tree.error();
      return;
    }
    tree_ = std::move(*tree);
  }

  TSNode root() const { return tree_.root(); }

  // Runs the walk from the root with the file's lines, as the runs do.
  Status walk(const NodeMatcher& match, const RuleInfo& info, std::vector<Finding>& out,
              std::string_view path = "m.py") const {
    // The line list is rebuilt from source_ on each walk; suppression reads it only when info
    // carries an id.
    return collect_findings(root(), path, source_, match, info, source_lines(source_), out);
  }

  std::vector<Finding> calls(const RuleInfo& info = {}) const {
    std::vector<Finding> out;
    // The default RuleInfo has no id, so calls() ignores every marker; passing kRule turns them
    // on.
    Status status = walk(match_calls, info, out);
    EXPECT_TRUE(status.ok()) << status.error();
    return out;
  }

  // Stands in for the query evaluator: every `call` node matches, capturing nothing.
  static constexpr auto match_calls = [](TSNode node) -> std::optional<StringMap> {
    // An empty StringMap means a match with no captures, and nullopt means no match; nested calls
    // match as well.
    if (std::string_view(ts_node_type(node)) == "call") return StringMap{};
    return std::nullopt;
  };

 private:
  std::string source_;
  SyntaxTree tree_;
};

// "line:column text" of each finding, in list order.
std::vector<std::string> positions(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings)
    out.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.text);
  return out;
}

// The fields are id, message and severity in that order; "no-call" is the id the suppression
// markers below name.
const RuleInfo kRule{"no-call", "calls are banned", "error"};

TEST(FirstLine, TextRule) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"f(x)", "f(x)"},
      {"f(\n  x)", "f("},
      {"f(\r\n  x)", "f("},
      {"f(a\rb,\n x)", "f(a\rb,"},
      {"f(\r", "f(\r"},
      {"\n", ""},
      {"\r\n", ""},
      {"f(\r\r\n)", "f(\r"},
  };
  // Worked case: "f(\r\r\n)" is cut at the LF to "f(\r\r", and only the one CR just before the LF
  // is dropped, leaving "f(\r".
  for (const Case& c : cases) EXPECT_EQ(first_line(c.text), c.expected) << c.text;
}

TEST(CollectFindings, PreOrderWithPositionsAndFirstLines) {
  Parsed file(
      "import os\n"
      "x = f(g(1),\r\n"
      "      h(2))\n"
      "  \n"
      "def k():\n"
      "    return  m(é(3))\n");
  // f comes before g and both before h, so parents precede children and siblings keep source
  // order; f's text stops at its first line with the CR before the LF dropped. Four spaces,
  // "return" and two spaces put 12 bytes before m, giving column 13.
  EXPECT_EQ(positions(file.calls()),
            (std::vector<std::string>{"2:5 f(g(1),", "2:7 g(1)", "3:7 h(2)", "6:13 m(é(3))",
                                      "6:15 é(3)"}));
}

TEST(CollectFindings, FillsEveryFieldFromTheNodeAndTheRule) {
  Parsed file("a = 1\nprint(a)\n");
  auto capture = [](TSNode node) -> std::optional<StringMap> {
    if (std::string_view(ts_node_type(node)) != "call") return std::nullopt;
    return StringMap{{"n", "first"}};
  };
  std::vector<Finding> out;
  // The byte "\xff" is not UTF-8; the expected path holds the three-byte encoding of U+FFFD in its
  // place.
  ASSERT_TRUE(file.walk(capture, kRule, out, "dir/\xff.py").ok());
  ASSERT_EQ(out.size(), 1u);
  Finding expected;
  expected.path = "dir/\xef\xbf\xbd.py";
  expected.line = 2;
  expected.column = 1;
  expected.text = "print(a)";
  expected.rule_id = "no-call";
  expected.message = "calls are banned";
  expected.severity = "error";
  // "a = 1\n" takes 6 bytes, so print starts at byte 6, and the 8 bytes of "print(a)" end at 14.
  expected.start_byte = 6;
  expected.end_byte = 14;
  expected.captures = {{"n", "first"}};
  EXPECT_EQ(out[0], expected);

  // Without a rule the optional fields stay absent.
  std::vector<Finding> plain = file.calls();
  ASSERT_EQ(plain.size(), 1u);
  // An empty RuleInfo's three optionals are carried into the finding as absent.
  EXPECT_FALSE(plain[0].rule_id || plain[0].message || plain[0].severity);
}

TEST(CollectFindings, VisitsNamedNodesOnlyAndAppends) {
  Parsed file("def f(a):  # note\n    return (a + 1)\n");
  std::vector<std::string> kinds;
  auto record = [&](TSNode node) -> std::optional<StringMap> {
    kinds.push_back(ts_node_type(node));
    return std::nullopt;
  };
  // record never matches, so the size stays 1: the walk neither clears the list nor adds to it.
  std::vector<Finding> out = {Finding{}};  // the walk appends to what is there
  ASSERT_TRUE(file.walk(record, {}, out).ok());
  EXPECT_EQ(out.size(), 1u);
  // Anonymous nodes such as "def", "(", "return" and "+" never reach the matcher, while the named
  // comment node does.
  EXPECT_EQ(kinds, (std::vector<std::string>{"module", "function_definition", "identifier",
                                             "parameters", "identifier", "comment", "block",
                                             "return_statement", "parenthesized_expression",
                                             "binary_operator", "identifier", "integer"}));
}

TEST(CollectFindings, WalksOnlyTheSubtreeOfTheGivenNode) {
  Parsed file("f(1)\ng(h(2))\nk(3)\n");
  // Named child 1 of the module is the statement holding g(h(2)); f(1) before it and k(3) after it
  // lie outside the walk.
  TSNode second_statement = ts_node_named_child(file.root(), 1);
  std::vector<Finding> out;
  // No info id, so the empty line list is never read.
  ASSERT_TRUE(collect_findings(second_statement, "m.py", "f(1)\ng(h(2))\nk(3)\n",
                               Parsed::match_calls, {}, {}, out)
                  .ok());
  EXPECT_EQ(positions(out), (std::vector<std::string>{"2:1 g(h(2))", "2:3 h(2)"}));
}

TEST(CollectFindings, SuppressionByRuleId) {
  Parsed file(
      "a()  # vorkel: ignore\n"
      "b()\n"
      "c()\n"
      "# vorkel: ignore\n"
      "d(\n"
      "  e(),\n"
      "  f())\n"
      "g()  # vorkel: ignore other-rule\n"
      "h()  # vorkel: ignore other-rule,\tno-call\n"
      "j = 0\n"
      "s = 'vorkel: ignore word'; i()  # vorkel: ignore\n");
  // `find` passes no rule id: markers have no effect.
  EXPECT_EQ(file.calls().size(), 9u);
  // Suppressed: a (own line), b (line above), d (line above; its children still walked),
  // e (line above is d's line, which has no marker), h (listed id). Not: c (two lines
  // below), f, g (other id), i (only the string's marker counts).
  EXPECT_EQ(positions(file.calls(kRule)),
            (std::vector<std::string>{"3:1 c()", "6:3 e()", "7:3 f()", "8:1 g()",
                                      "11:28 i()"}));
}

TEST(CollectFindings, NodeOnTheFirstRowLooksAtThatRowOnly) {
  Parsed file("a()\n# vorkel: ignore\nb()\n");
  EXPECT_EQ(positions(file.calls(kRule)), (std::vector<std::string>{"1:1 a()"}));
}

TEST(CollectFindings, NodeTextThatIsNotUtf8FailsTheWalk) {
  Parsed file("ok()\nf('\xff')\ng()\n");
  std::vector<Finding> out;
  // The f call's text is f('\xff'), whose bad byte sits at index 3 of that text.
  Status status = file.walk(Parsed::match_calls, {}, out, "pkg/\xfe.py");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "invalid UTF-8 in pkg/\xef\xbf\xbd.py: invalid utf-8 sequence of 1 bytes from index 3");
  // ok() was appended before the failure and stays; g() after it is never reached.
  EXPECT_EQ(positions(out), (std::vector<std::string>{"1:1 ok()"}));

  // Suppressed or non-matching nodes are never decoded.
  Parsed ignored("f('\xff')  # vorkel: ignore\n");
  std::vector<Finding> none;
  // kRule's id switches the marker on, so the f call is dropped before its text is read and no
  // error arises.
  EXPECT_TRUE(ignored.walk(Parsed::match_calls, kRule, none).ok());
  EXPECT_TRUE(none.empty());
}

TEST(CollectFindings, RangeCuttingACharacterOfAValidSourceFails) {
  // The tree comes from one text and the walk reads another of the same length, so that a
  // node's range cuts a character although the source as a whole is valid UTF-8.
  struct Case {
    std::string parsed;
    std::string read;
    std::string error;
  };
  // Case one: the call spans [0,5) and byte 5 of the read text is a continuation byte, so
  // "abcd\xc3" is decoded and ends mid-character at index 4. Case two: the call starts at byte 2,
  // a continuation byte, so its range opens with a lone "\xa9". Case three: [2,5) is "\xc3\xa9)",
  // whole characters, so nothing fails.
  const Case cases[] = {
      {"abc()\n", "abcd\xc3\xa9", "incomplete utf-8 byte sequence from index 4"},
      {"x=f()\n", "x\xc3\xa9()\n", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x=f()\n", "x=\xc3\xa9)\n", ""},
  };
  for (const Case& c : cases) {
    Parsed file(c.parsed);
    std::vector<Finding> out;
    // Empty info and lines turn suppression off, so only decoding can fail here.
    Status status = collect_findings(file.root(), "m.py", c.read, Parsed::match_calls, {},
                                     {}, out);
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << c.read;
    } else {
      ASSERT_FALSE(status.ok()) << c.read;
      EXPECT_EQ(status.error(), "invalid UTF-8 in m.py: " + c.error);
    }
  }
}

TEST(CollectFindings, NoMatchGivesNoFindings) {
  Parsed file("x = 1\n");
  EXPECT_TRUE(file.calls(kRule).empty());
  // An empty source leaves the module root as the only node, which is no call.
  Parsed empty("");
  EXPECT_TRUE(empty.calls(kRule).empty());
}

// Matches the call nodes whose text starts with `prefix`; counts the nodes it is offered.
struct CallsStartingWith {
  std::string_view source;
  std::string_view prefix;
  size_t offered = 0;

  // Counts every node offered, matched or not, so tests can see which nodes the walk passed to
  // this rule.
  std::optional<StringMap> operator()(TSNode node) {
    ++offered;
    if (std::string_view(ts_node_type(node)) != "call") return std::nullopt;
    uint32_t start = ts_node_start_byte(node);
    if (!source.substr(start).starts_with(prefix)) return std::nullopt;
    // An empty prefix matches every call; the capture records the call's start byte as text.
    return StringMap{{"at", std::to_string(start)}};
  }
};

NodeKinds calls_only(const Parsed& file) {
  // Looks up the named "call" symbol (name length 4) in the tree's own language.
  TSSymbol call = ts_language_symbol_for_name(ts_tree_language(file.root().tree), "call", 4, true);
  // The count is 1, so the walk reads only the first symbol.
  return NodeKinds{{call, 0}, 1};
}

// The source holds six calls: a(), c(d()), d(), a(b()), b() and a(1).
TEST(CollectRulesFindings, EachRuleGetsWhatAWalkOfItsOwnGives) {
  const std::string source =
      "a()  # vorkel: ignore first\n"
      "def b(x=c(d())):\n"
      "    return a(b())  # vorkel: ignore\n"
      "class E:\n"
      "    a(1)\n";
  Parsed file(source);
  const RuleInfo first{"first", "m1", "warning"};
  const RuleInfo second{"second", "m2", "error"};
  struct Setup {
    std::string_view prefix;
    bool any_kind;
    const RuleInfo* info;
  };
  // Two setups take any kind, so no pruning by pattern kinds happens and those matchers see every
  // named node, as a walk of their own does.
  const Setup setups[] = {
      {"a", false, &first}, {"", true, &second}, {"a", true, &kRule}, {"b", false, nullptr},
      {"", false, &first}};
  const RuleInfo none;
  std::vector<CallsStartingWith> matchers;
  for (const Setup& setup : setups) matchers.push_back({source, setup.prefix});
  std::vector<std::vector<Finding>> together(std::size(setups));
  std::vector<WalkRule> rules;
  for (size_t i = 0; i < std::size(setups); ++i) {
    // A null info becomes the empty `none`, so that rule has no id and ignores every marker.
    rules.push_back(WalkRule{matchers[i], calls_only(file), setups[i].any_kind,
                             setups[i].info ? setups[i].info : &none, &together[i], {}});
  }
  ASSERT_TRUE(
      collect_rules_findings(file.root(), "m.py", source, rules, source_lines(source)).ok());

  for (size_t i = 0; i < std::size(setups); ++i) {
    CallsStartingWith alone{source, setups[i].prefix};
    std::vector<Finding> own;
    ASSERT_TRUE(file.walk(alone, setups[i].info ? *setups[i].info : none, own).ok());
    EXPECT_EQ(together[i], own) << i;
    // A rule tied to node kinds is offered only nodes of those kinds.
    EXPECT_EQ(matchers[i].offered, setups[i].any_kind ? alone.offered : 6u) << i;
  }
  // Rule 0 loses a() to the marker naming "first" and a(b()) to the bare marker on its line,
  // leaving a(1).
  EXPECT_EQ(positions(together[0]), (std::vector<std::string>{"5:5 a(1)"}));
  EXPECT_EQ(positions(together[1]),
            (std::vector<std::string>{"1:1 a()", "2:9 c(d())", "2:11 d()", "5:5 a(1)"}));
  // Rule 3 has no id, so b() survives the bare marker; "def b" is a function definition, not a
  // call.
  EXPECT_EQ(positions(together[3]), (std::vector<std::string>{"3:14 b()"}));
}

TEST(CollectRulesFindings, TheFirstRuleToFailInRuleOrderWins) {
  // A call to f fails at index 3 of its text, a call to gg at index 4; the f call comes
  // first in the walk.
  const std::string source = "f('\xff')\nok()\ngg('\xfe')\n";
  Parsed file(source);
  struct Case {
    std::vector<std::string_view> prefixes;
    std::string error;
  };
  // First case: at f's call rule 1 fails and stops, rule 0 runs on and fails at gg, and its
  // message replaces the first, giving index 4. Only rules before every stopped one still run, so
  // the message kept is the earliest failing rule's. Third case: rule 3 fails at f, then rule 2 at
  // gg replaces it.
  const Case cases[] = {
      {{"gg", ""}, "invalid utf-8 sequence of 1 bytes from index 4"},
      {{"", "gg"}, "invalid utf-8 sequence of 1 bytes from index 3"},
      {{"ok", "nothing", "gg", "f"}, "invalid utf-8 sequence of 1 bytes from index 4"},
      {{"ok", "f", "gg"}, "invalid utf-8 sequence of 1 bytes from index 3"},
  };
  for (const Case& c : cases) {
    std::vector<CallsStartingWith> matchers;
    for (std::string_view prefix : c.prefixes) matchers.push_back({source, prefix});
    std::vector<std::vector<Finding>> lists(c.prefixes.size());
    std::vector<WalkRule> rules;
    for (size_t i = 0; i < c.prefixes.size(); ++i)
      rules.push_back(WalkRule{matchers[i], calls_only(file), false, &kRule, &lists[i], {}});
    Status status =
        collect_rules_findings(file.root(), "m.py", source, rules, source_lines(source));
    ASSERT_FALSE(status.ok()) << c.error;
    EXPECT_EQ(status.error(), "invalid UTF-8 in m.py: " + c.error);
  }
}

TEST(CollectRulesFindings, NodesHoldingNoRulesTextAreNotOffered) {
  const std::string source = "a()\nb(gg())\nc(d(gg(1)),\n  x=f'{gg(2)}')\ngg\n";
  Parsed file(source);
  CallsStartingWith alone{source, "gg"};
  std::vector<Finding> own;
  ASSERT_TRUE(file.walk(alone, kRule, own).ok());
  ASSERT_EQ(own.size(), 3u);

  // The text of one rule is enough to pass over a node only when every rule has one.
  struct Case {
    std::vector<std::string_view> holds;
    size_t offered;
  };
  // In the third case rule 1's empty text turns text skipping off for both rules, so every call is
  // offered; in the fourth no node holds "zz", so the root's whole subtree is passed over.
  const Case cases[] = {
      {{"gg", "gg"}, 6},  // b(gg()), gg(), c(...), d(gg(1)), gg(1), gg(2)
      {{"gg", "gg("}, 6},
      {{"gg", ""}, 7},    // every call
      {{"zz", "zz"}, 0},
  };
  for (const Case& c : cases) {
    // Each rule gets its own copy; only matchers[0]'s count is checked.
    std::vector<CallsStartingWith> matchers(2, CallsStartingWith{source, "gg"});
    std::vector<std::vector<Finding>> lists(2);
    std::vector<WalkRule> rules;
    for (size_t i = 0; i < 2; ++i) {
      rules.push_back(
          WalkRule{matchers[i], calls_only(file), false, &kRule, &lists[i], c.holds[i]});
    }
    // The source has no markers, so an empty line list changes nothing.
    ASSERT_TRUE(collect_rules_findings(file.root(), "m.py", source, rules, {}).ok());
    EXPECT_EQ(matchers[0].offered, c.offered) << c.holds[0] << " " << c.holds[1];
    // With "zz" nothing is offered, so both lists stay empty; otherwise skipping must keep all
    // three of own's findings.
    bool found = c.holds[0] != "zz";
    EXPECT_EQ(lists[0], found ? own : std::vector<Finding>{});
    EXPECT_EQ(lists[1], found ? own : std::vector<Finding>{});
  }
}

TEST(CollectRulesFindings, NothingIsOfferedOnceTheFirstRuleFailed) {
  const std::string source = "f('\xff')\ng()\nh()\n";
  Parsed file(source);
  CallsStartingWith failing{source, ""};
  CallsStartingWith later{source, ""};
  std::vector<Finding> first_list, second_list;
  const WalkRule rules[] = {{failing, calls_only(file), false, &kRule, &first_list, {}},
                            {later, calls_only(file), false, &kRule, &second_list, {}}};
  EXPECT_FALSE(collect_rules_findings(file.root(), "m.py", source, rules, {}).ok());
  // Rule 0 fails at f's call and stops rule 1 before that node is offered to it; with no rule
  // running the walk ends, so g and h go to nobody.
  EXPECT_EQ(failing.offered, 1u);
  EXPECT_EQ(later.offered, 0u);
}

TEST(CollectFindings, DeeplyNestedSourceDoesNotExhaustTheStack) {
  const int depth = 100000;
  std::string source = "x = ";
  // Each "f(" opens a call on its own line, so call i (from 0) starts on line i+1, inside call
  // i-1.
  for (int i = 0; i < depth; ++i) source += "f(\n";
  source += std::string(depth, ')') + "\n";
  Parsed file(source);
  std::vector<Finding> out;
  // On a worker's stack, where a walk that recursed once per level would crash.
  ASSERT_TRUE(run_on_stack(kWorkerStackSize, [&] { out = file.calls(); }));
  ASSERT_EQ(out.size(), static_cast<size_t>(depth));
  EXPECT_EQ(positions({out.front(), out[1], out.back()}),
            (std::vector<std::string>{"1:5 f(", "2:1 f(", "100000:1 f("}));
}

}  // namespace
}  // namespace vorkel
