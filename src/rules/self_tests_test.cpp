/*
 * Tests `run_rule_self_tests` from three angles. It checks whether a single example counts as a
 * match, including suppression comments. It checks that result lines follow rule order, then valid
 * before invalid, numbered from one. It checks that any error message ends the call in place of
 * the lines gathered so far.
 */
#include "rules/self_tests.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

using Lines = std::vector<std::string>;

// Severity keeps its default, and include, exclude and variables stay empty unless a test sets
// them.
Rule rule(std::string id, std::string query, Lines valid, Lines invalid) {
  Rule r;
  r.id = std::move(id);
  r.query = std::move(query);
  r.message = "m";
  r.valid = std::move(valid);
  r.invalid = std::move(invalid);
  return r;
}

// On error, the expectation fails and a "<failed>" line is returned, so the caller's comparison
// also fails instead of crashing on an empty result.
Lines lines_of(const RuleFile& config) {
  Result<Lines> lines = run_rule_self_tests(config);
  EXPECT_TRUE(lines.ok()) << lines.error();
  return lines.ok() ? *lines : Lines{"<failed>"};
}

// Each source is run twice, as the only valid and as the only invalid example. A single flag
// predicts both outcomes: "print('hi')" matches, so it gives one line as valid and none as
// invalid.
TEST(RuleSelfTests, OneExampleEitherWay) {
  struct Case {
    const char* name;
    std::string source;
    bool matches;  // whether the rule no-print reports anything in it
  } cases[] = {
      {"a plain call", "print('hi')\n", true},
      {"several calls count once", "print(1)\nprint(2)\n", true},
      {"no call", "x = 1\n", false},
      {"empty text is valid Python", "", false},
      {"another function", "printf(1)\n", false},
      {"ignore for every rule", "print(1)  # vorkel: ignore\n", false},
      {"ignore for this rule", "print(1)  # vorkel: ignore other, no-print\n", false},
      {"ignore on the line above", "# vorkel: ignore no-print\nprint(1)\n", false},
      {"ignore for another rule", "print(1)  # vorkel: ignore other\n", true},
      {"ignore-file anywhere", "print(1)\n\n# vorkel: ignore-file no-print\n", false},
      {"ignore-file for another rule", "# vorkel: ignore-file other\nprint(1)\n", true},
  };
  for (const Case& c : cases) {
    RuleFile as_valid{{}, {}, {rule("no-print", "call:print", {c.source}, {})}};
    RuleFile as_invalid{{}, {}, {rule("no-print", "call:print", {}, {c.source})}};
    EXPECT_EQ(lines_of(as_valid),
              c.matches ? Lines{"no-print valid example 1 unexpectedly matched"} : Lines{})
        << c.name;
    EXPECT_EQ(lines_of(as_invalid),
              c.matches ? Lines{} : Lines{"no-print invalid example 1 did not match"})
        << c.name;
  }
}

// Worked numbers: no-print valid examples 2 and 4 call print, and invalid example 2 "z = 3" does
// not. The rule quiet has no examples and gives no lines. For no-eval, "eval(a)" matches via the
// file variable `fn`, while invalid examples 1 ("pass") and 3 (empty) do not.
TEST(RuleSelfTests, LinesFollowRuleOrderThenValidThenInvalidNumberedFromOne) {
  RuleFile config;
  // Neither the configuration's excludes nor a rule's patterns keep an example out.
  config.exclude = {"**"};
  config.variables = {{"fn", "eval"}};
  config.rules = {
      rule("no-print", "call:print", {"x = 1\n", "print(1)\n", "y = 2\n", "print(2)\n"},
           {"print(3)\n", "z = 3\n"}),
      rule("quiet", "call:print", {}, {}),
      rule("no-eval", "call:$fn", {"eval(a)\n"}, {"pass\n", "eval(b)\n", ""}),
  };
  // In a real run these patterns would keep "<rule-test>.py" out, but the examples are still
  // matched here.
  config.rules[2].include = {"src/**"};
  config.rules[2].exclude = {"*.py"};
  EXPECT_EQ(lines_of(config), (Lines{
                                  "no-print valid example 2 unexpectedly matched",
                                  "no-print valid example 4 unexpectedly matched",
                                  "no-print invalid example 2 did not match",
                                  "no-eval valid example 1 unexpectedly matched",
                                  "no-eval invalid example 1 did not match",
                                  "no-eval invalid example 3 did not match",
                              }));

  // A rule set whose examples all behave gives no line at all.
  config.rules[0].valid = {"x = 1\n"};
  config.rules[0].invalid = {"print(3)\n"};
  config.rules[2].valid = {};
  config.rules[2].invalid = {"eval(b)\n"};
  // After the edits, every remaining example behaves as expected, so the result is empty rather
  // than an error.
  EXPECT_EQ(lines_of(config), Lines{});
}

// In the first case, valid example 1 and invalid example 1 would already produce lines, yet only
// the parse error of invalid example 2 comes back. The last case shows that all rules compile
// before any example is parsed.
TEST(RuleSelfTests, AMessageEndsTheCallAndDropsTheLines) {
  struct Case {
    const char* name;
    RuleFile config;
    std::string message;
  } cases[] = {
      {"a syntax error after earlier failures",
       {{}, {}, {rule("first", "call:print", {"print(1)\n"}, {"x = 1\n", "if x:\nx = (\n", "y = 1\n"})}},
       "<rule-test>.py:2:1: invalid Python syntax: x = ("},
      {"a syntax error in a valid example of a later rule",
       {{}, {}, {rule("first", "call:print", {"print(1)\n"}, {}), rule("second", "call:f", {"def f(:\n"}, {})}},
       "<rule-test>.py:1:7: invalid Python syntax: def f(:"},
      {"a syntax error in an example covered by ignore-file",
       {{}, {}, {rule("first", "call:print", {"# vorkel: ignore-file\nprint(1\n"}, {})}},
       "<rule-test>.py:2:1: invalid Python syntax: print(1"},
      {"a query that does not compile comes before any example runs",
       {{}, {}, {rule("first", "call:print", {"def f(:\n"}, {}), rule("second", "nope:x", {}, {})}},
       "rule `second`: unsupported pattern kind `nope`"},
  };
  // `ASSERT` stops the test if any case unexpectedly succeeds, so `error()` is only read on
  // failure.
  for (const Case& c : cases) {
    Result<Lines> lines = run_rule_self_tests(c.config);
    ASSERT_FALSE(lines.ok()) << c.name;
    EXPECT_EQ(lines.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace vorkel
