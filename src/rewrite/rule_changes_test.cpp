/*
 * Exercises apply_rule_changes both on its own and through fix_check, which mirrors `check --fix`.
 * fix_check compiles the rules, runs a check without the cache that records the texts it scanned,
 * and hands those findings to the rewrite. Table-driven cases write fresh files into a temporary
 * directory, run the fix, and compare the applied and skipped counts with the file contents
 * afterwards. Failure cases also pin which files stay as written. Direct calls build findings by
 * hand to pin how findings are counted, and which of two rules sharing an id supplies the change.
 */
#include "rewrite/rule_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rules/compile_rule.h"
#include "scan/check_run.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// No scanned texts to compare with: each file is checked only for the edits' ranges.
const ScannedHashes kNoHashes;

using test_files::contents;
using test_files::TempDir;

// Builds a rule with a fixed message and, by default, no change, so such a rule only reports
// findings and never rewrites.
Rule rule(std::string id, std::string query, std::optional<Change> change = {}) {
  Rule r;
  r.id = std::move(id);
  r.query = std::move(query);
  r.message = "m";
  r.change = std::move(change);
  return r;
}

// Both helpers label the change "fix", which passes the non-empty label check; they differ only in
// safety, which decides whether allow_unsafe is needed.
Change safe(std::string replace) { return Change{"fix", std::move(replace), ChangeSafety::Safe}; }
Change unsafe(std::string replace) {
  return Change{"fix", std::move(replace), ChangeSafety::Unsafe};
}

// The findings of a check as found before the rewrite, with what the rewrite did.
struct FixOutcome {
  std::vector<Finding> findings;
  uint64_t applied = 0;
  uint64_t skipped = 0;
};

// `check --fix` as the command drives it: the rules compiled once, the check run without the
// cache, then its findings rewritten against the texts it scanned. A failure of the rewrite
// is returned alone, without the findings.
Result<FixOutcome> fix_check(const std::string& root, const RuleFile& config,
                             ScanOptions options, bool allow_unsafe) {
  // Compiling comes first, as in the command: a rule whose query fails to parse ends the fix
  // before any file is read, which the "does not compile" failure case relies on.
  Result<std::vector<CompiledRule>> rules = compile_rules(config);
  if (!rules.ok()) return std::move(rules).take_error();
  // Forced off whatever the caller passed, because cached findings carry no byte ranges or
  // captures and the rewrite needs both.
  options.use_cache = false;
  ScannedHashes scanned;
  // `scanned` receives the texts this run read, so the rewrite can refuse a file whose text no
  // longer matches them.
  Result<std::vector<Finding>> findings = run_check(root, config, *rules, options, &scanned);
  if (!findings.ok()) return std::move(findings).take_error();
  Result<ApplyCounts> counts = apply_rule_changes(*findings, allow_unsafe, *rules, scanned);
  if (!counts.ok()) return std::move(counts).take_error();
  return FixOutcome{std::move(*findings), counts->applied, counts->skipped};
}

TEST(FixCheck, RewritesThroughEachRulesChange) {
  struct Case {
    std::string name;
    std::vector<Rule> rules;
    StringMap variables;  // the configuration's
    bool allow_unsafe = false;
    std::optional<uint64_t> max_matches;
    ApplyCounts counts;
    std::string a;  // a.py afterwards
    std::string b;  // b/c.py afterwards
  };
  // Three old() calls in all, two in a.py and one in b/c.py, so a change on call:old applies 3
  // times unless something limits the findings.
  const std::string a = "old(1)\nold(2)\nkeep(3)\n";
  const std::string b = "old(4)\n";
  const Case cases[] = {
      {"a safe change; the rule's variables over the configuration's",
       {[] {
         // The rule's x=0 overrides the configuration's x=9, while new comes only from the
         // configuration; each old(n) therefore becomes fresh(0).
         Rule r = rule("r", "call:old", safe("${new}($x)"));
         r.variables = {{"x", "0"}};
         return r;
       }()},
       {{"new", "fresh"}, {"x", "9"}},
       false,
       {},
       {3, 0},
       "fresh(0)\nfresh(0)\nkeep(3)\n",
       "fresh(0)\n"},
      {"a rule without a change is passed over; others still apply",
       {rule("plain", "call:old"), rule("k", "call:keep", safe("kept()"))},
       {},
       false,
       {},
       {1, 0},
       "old(1)\nold(2)\nkept()\n",
       b},
      {"unsafe without --allow-unsafe counts each finding, even with an undefined variable",
       {rule("u", "call:old", unsafe("$undefined"))},
       {},
       false,
       {},
       {0, 3},
       a,
       b},
      {"unsafe with --allow-unsafe is applied",
       {rule("u", "call:old", unsafe("new()"))},
       {},
       true,
       {},
       {3, 0},
       "new()\nnew()\nkeep(3)\n",
       "new()\n"},
      {"only the findings kept by --max-matches are rewritten",
       {rule("r", "call:old", safe("new()"))},
       {},
       false,
       2,
       {2, 0},
       "new()\nnew()\nkeep(3)\n",
       b},
  };
  // Every case gets new files, because a case that rewrites would otherwise change the input of
  // the next.
  for (const Case& c : cases) {
    TempDir temp;
    temp.write("a.py", a);
    temp.write("b/c.py", b);
    RuleFile config;
    config.variables = c.variables;
    config.rules = c.rules;
    ScanOptions options;
    // With max_matches 2, only the two findings in a.py survive the check, so b/c.py keeps old(4)
    // and the count is 2.
    options.max_matches = c.max_matches;
    Result<FixOutcome> outcome = fix_check(temp.path(), config, options, c.allow_unsafe);
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error();
    EXPECT_EQ(outcome->applied, c.counts.applied) << c.name;
    EXPECT_EQ(outcome->skipped, c.counts.skipped) << c.name;
    EXPECT_EQ(contents(temp / "a.py"), c.a) << c.name;
    EXPECT_EQ(contents(temp / "b/c.py"), c.b) << c.name;
    // The cache is neither read nor written by a fix.
    EXPECT_FALSE(std::filesystem::exists(temp / ".vorkel-cache.json")) << c.name;
  }
}

TEST(FixCheck, FindingsAreThoseFoundBeforeTheRewrite) {
  TempDir temp;
  temp.write("a.py", "x = 1\nold(1)\n");
  RuleFile config;
  config.rules = {rule("r", "call:old", safe("new(\n)"))};
  Result<FixOutcome> outcome = fix_check(temp.path(), config, {}, false);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  ASSERT_EQ(outcome->findings.size(), 1u);
  EXPECT_EQ(outcome->findings[0].line, 2u);
  EXPECT_EQ(outcome->findings[0].text, "old(1)");
  EXPECT_EQ(outcome->findings[0].rule_id, "r");
  // The newline in the template is written literally, and the untouched line before the finding
  // keeps its place.
  EXPECT_EQ(contents(temp / "a.py"), "x = 1\nnew(\n)\n");
}

TEST(FixCheck, Failures) {
  struct Case {
    std::string name;
    std::vector<Rule> rules;
    std::string error;  // after the directory's path has been cut out
    std::string a;      // a.py afterwards
    std::string b;      // b.py afterwards
  };
  const std::string a = "old(1)\n";
  const std::string b = "old(2)\nold(3)\n";
  const Case cases[] = {
      {"a rule that does not compile",
       {rule("ok", "call:old", safe("new()")), rule("bad", "")},
       "rule `bad`: the query cannot be empty",
       a,
       b},
      {"a blank label, whatever the safety",
       {rule("r", "call:old", Change{" \t", "new()", ChangeSafety::Unsafe})},
       "change labels cannot be empty",
       a,
       b},
      {"a template failure, before any file is touched",
       {rule("ok", "call:old", safe("new()")), rule("bad", "call:old", safe("$nope"))},
       "replacement variable `$nope` is not defined",
       a,
       b},
      {"two rules changing one node: files before it stay rewritten",
       {rule("one", "call:old", safe("x()")), rule("two", "call:old", safe("y()"))},
       "a.py has overlapping changes at bytes 0..6 and 0..6",
       a,
       b},
      {"a result that does not parse: that file keeps its content",
       {rule("r", "call:old", safe("new("))},
       "a.py:1:1: invalid Python syntax: new(",
       a,
       b},
  };
  // In every case the expected contents equal the originals. Either the error comes before any
  // file is written (compile, label or template failure), or it comes at a.py, which is reached
  // before b.py, so b.py is never rewritten.
  for (const Case& c : cases) {
    TempDir temp;
    temp.write("a.py", a);
    temp.write("b.py", b);
    RuleFile config;
    config.rules = c.rules;
    Result<FixOutcome> outcome = fix_check(temp.path(), config, {}, false);
    ASSERT_FALSE(outcome.ok()) << c.name;
    std::string error = outcome.error();
    // Messages about a file start with its absolute path; cutting the temporary directory's prefix
    // lets the table hold short names such as a.py.
    if (std::string prefix = temp.path() + "/"; error.starts_with(prefix))
      error = error.substr(prefix.size());
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(contents(temp / "a.py"), c.a) << c.name;
    EXPECT_EQ(contents(temp / "b.py"), c.b) << c.name;
  }
}

// d/x.py is rewritten first. d-e.py then fails, because gone(...) spans bytes 0..12 and the old(2)
// inside it spans 5..11. z.py after it is never touched.
TEST(FixCheck, FilesAreRewrittenInDiscoveryOrderUpToTheFirstFailure) {
  TempDir temp;
  // Discovery order: d/x.py, d-e.py, z.py (byte order would put d-e.py first).
  temp.write("d/x.py", "old(1)\n");
  temp.write("d-e.py", "gone(old(2))\n");
  temp.write("z.py", "old(3)\n");
  RuleFile config;
  config.rules = {rule("r", "call:old", safe("new()")), rule("g", "call:gone", safe("x()"))};
  Result<FixOutcome> outcome = fix_check(temp.path(), config, {}, false);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), temp / "d-e.py" + " has overlapping changes at bytes 0..12 and 5..11");
  EXPECT_EQ(contents(temp / "d/x.py"), "new()\n");
  EXPECT_EQ(contents(temp / "d-e.py"), "gone(old(2))\n");
  EXPECT_EQ(contents(temp / "z.py"), "old(3)\n");
}

// Of four findings, the one without a rule id and the one whose rule has no change are neither
// applied nor skipped. The two of unsafe rule c are skipped because allow_unsafe is false, so the
// call succeeds even though missing.py does not exist.
TEST(ApplyRuleChanges, FindingsWithoutAChangeAreNeitherAppliedNorSkipped) {
  Rule with_change = rule("c", "call:x", unsafe("y"));
  RuleFile config;
  config.rules = {with_change, rule("plain", "call:x")};
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok());

  Finding no_rule;
  no_rule.path = "missing.py";
  Finding plain = no_rule;
  plain.rule_id = "plain";
  Finding changed = no_rule;
  changed.rule_id = "c";
  Result<ApplyCounts> counts =
      apply_rule_changes({no_rule, plain, changed, changed}, false, *compiled, kNoHashes);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(*counts, (ApplyCounts{0, 2}));

  // No rule with a change or no findings: nothing at all, not even a file read.
  EXPECT_EQ(*apply_rule_changes({plain}, true, {}, kNoHashes), (ApplyCounts{0, 0}));
  EXPECT_EQ(*apply_rule_changes({}, true, *compiled, kNoHashes), (ApplyCounts{0, 0}));
}

// The configuration refuses two rules of one id, but the rules may come from elsewhere: the
// later one's change and variables rewrite the id's findings.
TEST(ApplyRuleChanges, TheLaterOfTwoRulesWithOneIdWins) {
  RuleFile config;
  config.rules = {rule("same", "call:a", safe("first($v)")), rule("other", "call:b"),
                  rule("same", "call:c", safe("second($v)"))};
  config.rules[0].variables = {{"v", "1"}};
  config.rules[2].variables = {{"v", "2"}};
  // Each rule is compiled on its own with its own merged variables, so the third rule's entry sees
  // v=2 and the first's sees v=1.
  std::vector<CompiledRule> compiled;
  for (const Rule& r : config.rules) {
    Result<CompiledRule> one = compile_rule(config, r);
    ASSERT_TRUE(one.ok());
    compiled.push_back(std::move(*one));
  }
  TempDir temp;
  temp.write("m.py", "a()\n");
  Finding finding;
  finding.path = temp / "m.py";
  finding.rule_id = "same";
  // The finding has no captures and its edit ends at byte 3, which is the end of "a()" in m.py.
  finding.end_byte = 3;
  Result<ApplyCounts> counts = apply_rule_changes({finding}, false, compiled, kNoHashes);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(*counts, (ApplyCounts{1, 0}));
  // "second(2)" shows that the change and the variables both came from the third rule, even though
  // it is the first rule's query that matches a().
  EXPECT_EQ(contents(temp / "m.py"), "second(2)\n");
}

}  // namespace
}  // namespace vorkel
