/*
 * Tests match_file and match_file_rules on small Python sources with one parser reused across
 * calls. Cases cover names resolved through imports, a finding's position, text, byte range and
 * captures, how suppression markers depend on rule ids, and errors that drop all findings.
 * Findings are compared as line:column text strings, so each expectation also fixes the order.
 */
#include "findings/match_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "match_testing.h"

namespace vorkel {
namespace {

using match_testing::query_of;

// "line:column text" of each finding, in list order.
std::vector<std::string> positions(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings)
    out.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.text);
  return out;
}

// Only the id varies between rules made here, and a marker only counts for a rule with an id.
RuleInfo rule(std::string id) { return RuleInfo{std::move(id), "no calls here", "warning"}; }

class MatchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<PythonParser> made = new_python_parser();
    ASSERT_TRUE(made.ok()) << made.error();
    parser_ = std::move(made).value();
  }

  // Matches with the fixture's parser, reused across calls as a run reuses it.
  Result<std::vector<Finding>> match(std::string_view source, std::string_view query,
                                     const RuleInfo& info = {}, std::string_view path = "m.py") {
    return match_file(parser_, path, source, query_of(query), info);
  }
  // A failed match records a test failure and then yields an empty list, so an erroring case
  // cannot pass as one that finds nothing.
  std::vector<std::string> found(std::string_view source, std::string_view query,
                                 const RuleInfo& info = {}) {
    Result<std::vector<Finding>> findings = match(source, query, info);
    EXPECT_TRUE(findings.ok()) << findings.error();
    return findings.ok() ? positions(*findings) : std::vector<std::string>{};
  }

  PythonParser parser_;
};

TEST_F(MatchFileTest, ResolvesNamesThroughTheFilesImports) {
  const std::string source =
      "import numpy as np\n"
      "from os import path as p\n"
      "def f():\n"
      "    np.array(1)\n"
      "    p.join('a',\n"
      "           'b')\n"
      "array(2)\n";
  // np resolves to numpy through the alias, and four spaces of indentation put the call at column
  // 5, so columns count from 1.
  EXPECT_EQ(found(source, "call:numpy.array"), (std::vector<std::string>{"4:5 np.array(1)"}));
  EXPECT_EQ(found(source, "call:os.path.join"), (std::vector<std::string>{"5:5 p.join('a',"}));
  EXPECT_EQ(found(source, "call:* AND inside function:f"),
            (std::vector<std::string>{"4:5 np.array(1)", "5:5 p.join('a',"}));
  EXPECT_TRUE(found(source, "call:requests.get").empty());
}

TEST_F(MatchFileTest, OneFindingPerNodeWithTheFirstCaptureSet) {
  // The callee matches as written and as resolved: two sets, one finding.
  Result<std::vector<Finding>> findings =
      match("import numpy as np\nnp.array(x)\n", "call:$f", {}, "pkg/\xff.py");
  ASSERT_TRUE(findings.ok()) << findings.error();
  ASSERT_EQ(findings->size(), 1u);
  const Finding& f = findings->front();
  // The path byte that is not UTF-8 comes back as the replacement character.
  EXPECT_EQ(f.path, "pkg/\xef\xbf\xbd.py");
  EXPECT_EQ(positions(*findings), (std::vector<std::string>{"2:1 np.array(x)"}));
  // Of the two capture sets, only the one with the callee as written is kept.
  EXPECT_EQ(f.captures, (StringMap{{"f", "np.array"}}));
  // "import numpy as np\n" is 19 bytes, so the 11-byte call np.array(x) runs from byte 19 to 30.
  EXPECT_EQ(f.start_byte, 19u);
  EXPECT_EQ(f.end_byte, 30u);
  // No RuleInfo was passed, so no rule field is set.
  EXPECT_FALSE(f.rule_id || f.message || f.severity);
}

TEST_F(MatchFileTest, RuleFieldsAndSuppressionComments) {
  const RuleInfo no_print = rule("no-print");
  struct Case {
    std::string name;
    std::string source;
    RuleInfo info;
    std::vector<std::string> expected;
  };
  // Markers are ignored without an id. A bare file marker covers the whole file wherever it sits.
  // A file marker may follow code and list rules by comma. A node marker covers its own line and
  // the next, so print(3) after a blank line stays.
  const Case cases[] = {
      {"without an id no marker counts",
       "# vorkel: ignore-file\nprint(1)  # vorkel: ignore\n", {},
       {"2:1 print(1)"}},
      {"bare file marker", "print(1)\n# vorkel: ignore-file\nprint(2)\n", no_print, {}},
      {"file marker for this rule", "x = 1  # vorkel: ignore-file other, no-print\nprint(1)\n",
       no_print, {}},
      {"file marker for another rule", "# vorkel: ignore-file other\nprint(1)\n", no_print,
       {"2:1 print(1)"}},
      {"node marker on the line and the line above",
       "print(1)  # vorkel: ignore\n# vorkel: ignore no-print\nprint(2)\n\nprint(3)\n",
       no_print, {"5:1 print(3)"}},
      {"node marker for another rule", "print(1)  # vorkel: ignore other\n", no_print,
       {"1:1 print(1)"}},
  };
  for (const Case& c : cases) {
    Result<std::vector<Finding>> findings = match(c.source, "call:print", c.info);
    ASSERT_TRUE(findings.ok()) << c.name << ": " << findings.error();
    EXPECT_EQ(positions(*findings), c.expected) << c.name;
    for (const Finding& f : *findings) {
      EXPECT_EQ(f.rule_id, c.info.id) << c.name;
      EXPECT_EQ(f.message, c.info.message) << c.name;
      EXPECT_EQ(f.severity, c.info.severity) << c.name;
    }
  }
}

TEST_F(MatchFileTest, ErrorsEndTheFileWithoutFindings) {
  struct Case {
    std::string name;
    std::string source;
    RuleInfo info;
    std::string error;
  };
  // Column 5 is the second '='. Index 7 counts from the start of the failing call's text,
  // print('\xff'), not from the start of the file.
  const Case cases[] = {
      {"syntax error", "print(1)\nx = = 2\n", {}, "src/m.py:2:5: invalid Python syntax: x = = 2"},
      // The file must parse even when the rule is ignored for the whole file.
      {"syntax error under a file marker", "# vorkel: ignore-file\nx = = 2\n", rule("no-print"),
       "src/m.py:2:5: invalid Python syntax: x = = 2"},
      // The first call is found before the second fails: the findings so far are dropped.
      {"node text that is not UTF-8", "print(1)\nprint('\xff')\n", {},
       "invalid UTF-8 in src/m.py: invalid utf-8 sequence of 1 bytes from index 7"},
  };
  for (const Case& c : cases) {
    Result<std::vector<Finding>> findings = match(c.source, "call:print", c.info, "src/m.py");
    ASSERT_FALSE(findings.ok()) << c.name;
    EXPECT_EQ(findings.error(), c.error) << c.name;
  }
  // The parser is still good for the next file.
  EXPECT_EQ(found("print(1)\n", "call:print"), (std::vector<std::string>{"1:1 print(1)"}));
}

// An empty file and a file with no call both give an empty list, not an error.
TEST_F(MatchFileTest, NoMatchOrEmptyFileGivesAnEmptyList) {
  EXPECT_TRUE(found("", "call:print").empty());
  EXPECT_TRUE(found("x = 1\n", "call:print", rule("no-print")).empty());
}

using MatchFileRulesTest = MatchFileTest;

TEST_F(MatchFileRulesTest, OneListPerRuleInRuleOrder) {
  Query prints = query_of("call:print");
  Query calls = query_of("call:*");
  Query arrays = query_of("call:numpy.array");
  const std::string source =
      "# vorkel: ignore-file any-call\n"
      "import numpy as np\n"
      "print(np.array(1))  # vorkel: ignore no-print\n"
      "\n"
      "print(2)\n";
  // The same call:* query serves two rules; the file marker silences only any-call, while the
  // unnamed copy reads no marker at all.
  std::vector<SelectedRule> rules = {{&arrays, rule("arrays")},
                                     {&prints, rule("no-print")},
                                     {&calls, rule("any-call")},
                                     {&calls, {}}};
  Result<std::vector<std::vector<Finding>>> lists =
      match_file_rules(parser_, "m.py", source, rules);
  ASSERT_TRUE(lists.ok()) << lists.error();
  ASSERT_EQ(lists->size(), 4u);
  // np.array follows the six characters of "print(", so it starts at column 7; the line-3 marker
  // names no-print, so arrays still reports it.
  EXPECT_EQ(positions((*lists)[0]), (std::vector<std::string>{"3:7 np.array(1)"}));
  EXPECT_EQ((*lists)[0][0].rule_id, "arrays");
  EXPECT_EQ(positions((*lists)[1]), (std::vector<std::string>{"5:1 print(2)"}));
  EXPECT_TRUE((*lists)[2].empty());
  // Finding order puts the outer call at 3:1 before the nested one at 3:7.
  EXPECT_EQ(positions((*lists)[3]),
            (std::vector<std::string>{"3:1 print(np.array(1))", "3:7 np.array(1)",
                                      "5:1 print(2)"}));
  EXPECT_FALSE((*lists)[3][0].rule_id);
}

TEST_F(MatchFileRulesTest, FirstErrorDropsEveryList) {
  Query prints = query_of("call:print");
  Query calls = query_of("call:*");
  // Only the second rule reaches the call whose text cuts no character but is not UTF-8.
  Result<std::vector<std::vector<Finding>>> lists = match_file_rules(
      parser_, "m.py", "print(1)\nf('\xff')\n", {{&prints, rule("a")}, {&calls, rule("b")}});
  // Rule a had found print(1) before rule b failed, and its list is dropped as well.
  ASSERT_FALSE(lists.ok());
  // Index 3 is the byte after f(' within the call's text.
  EXPECT_EQ(lists.error(), "invalid UTF-8 in m.py: invalid utf-8 sequence of 1 bytes from index 3");
}

TEST_F(MatchFileRulesTest, NoRulesStillChecksTheSyntax) {
  Result<std::vector<std::vector<Finding>>> bad = match_file_rules(parser_, "m.py", "(:x\n", {});
  ASSERT_FALSE(bad.ok());
  // Column 2 of "(:x" is the ':'.
  EXPECT_EQ(bad.error(), "m.py:1:2: invalid Python syntax: (:x");
  Result<std::vector<std::vector<Finding>>> good = match_file_rules(parser_, "m.py", "x = 1\n", {});
  ASSERT_TRUE(good.ok()) << good.error();
  // No rules gives zero lists, not one empty list.
  EXPECT_TRUE(good->empty());
}

}  // namespace
}  // namespace vorkel
