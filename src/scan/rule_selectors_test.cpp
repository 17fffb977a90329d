/*
 * Tests that the split rule selection picks, for each path, exactly the rules whose whole selector
 * would accept it, that one rule's patterns affect only that rule, and that pattern errors come
 * back unchanged, in pattern order, stopping at the first failing rule. whole_selector rebuilds a
 * rule's unsplit selector and serves as the reference that the split result is compared with.
 */
#include "scan/rule_selectors.h"

#include <gtest/gtest.h>

#include "rules/compile_rule.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using Patterns = std::vector<std::string>;

// Enough question marks exceed the regex engine's program size limit.
constexpr size_t kHuge = 150000;

// A minimal rule; each test sets include and exclude itself.
Rule rule(std::string id, std::string query) {
  Rule r;
  r.id = std::move(id);
  r.query = std::move(query);
  r.message = "m";
  return r;
}

struct SelectorRule {
  Patterns include;
  Patterns exclude;
};

// A rule's whole selector as build_rule_selection describes it: the include groups are the
// `--include` patterns and the rule's own, the excludes the run's followed by the rule's.
Result<FileSelector> whole_selector(const Patterns& cli_include, const Patterns& combined_excludes,
                                    const SelectorRule& rule) {
  Patterns excludes = combined_excludes;
  excludes.insert(excludes.end(), rule.exclude.begin(), rule.exclude.end());
  // The excludes and include groups are in the same order that build_rule_selector uses, so the
  // comparison tests the split and not a reordering.
  return build_file_selector(".", {cli_include, rule.include}, excludes, /*changed=*/false);
}

// As the cases expect, "*_pb2.py" matches only at the top level ("a_pb2.py" but not "d/a_pb2.py"),
// and the defaults reject target, venv and __pycache__ paths even when a rule include would accept
// them.
TEST(RuleSelector, IncludeGroupsAndExcludesCombine) {
  struct Case {
    const char* name;
    Patterns cli_include;
    Patterns combined_excludes;
    SelectorRule rule;
    // Each path, paired with whether rule 0 must be chosen for it.
    std::vector<std::pair<std::string, bool>> paths;
  } cases[] = {
      {"no patterns: every run file but the defaults", {}, {}, {},
       {{"a.py", true}, {"deep/er/b.py", true}, {"x/target/c.py", false}}},
      {"rule include alone", {}, {}, {{"src/**"}, {}},
       {{"src/a.py", true}, {"lib/a.py", false}}},
      {"--include alone", {"src/**"}, {}, {},
       {{"src/a.py", true}, {"lib/a.py", false}}},
      {"both groups must match", {"**/*.py"}, {}, {{"src/**"}, {}},
       {{"src/a.py", true}, {"src/a.pyi", false}, {"lib/a.py", false}}},
      {"disjoint groups select nothing", {"lib/**"}, {}, {{"src/**"}, {}},
       {{"src/a.py", false}, {"lib/a.py", false}}},
      {"rule exclude beats rule include", {}, {}, {{"src/**"}, {"**/test_*.py"}},
       {{"src/a.py", true}, {"src/test_a.py", false}}},
      {"run excludes and rule excludes both hold", {}, {"gen/**"}, {{}, {"*_pb2.py"}},
       {{"gen/a.py", false}, {"a_pb2.py", false}, {"d/a_pb2.py", true}, {"a.py", true}}},
      {"defaults still hold with a rule include", {}, {}, {{"**/*.py"}, {}},
       {{"venv/a.py", false}, {"a/__pycache__/b.py", false}, {"a.py", true}}},
  };
  for (const Case& c : cases) {
    Rule r = rule("r", "call:f");
    r.include = c.rule.include;
    r.exclude = c.rule.exclude;
    CompiledRule compiled{&r, {}, {}};
    Result<RuleSelection> selection =
        build_rule_selection(".", c.cli_include, c.combined_excludes, {compiled});
    ASSERT_TRUE(selection.ok()) << c.name << ": " << selection.error();
    // Git is never asked: the run's own selector already narrowed the files.
    EXPECT_FALSE(selection->shared.changed.has_value()) << c.name;
    // A selected path yields exactly {0}, the single rule's index; a rejected path yields no
    // index.
    for (const auto& [path, selected] : c.paths)
      EXPECT_EQ(selected_rule_indices(*selection, path),
                selected ? std::vector<size_t>{0} : std::vector<size_t>{})
          << c.name << ": " << path;
  }
}

// The split selection must choose exactly the rules that each rule's whole selector does.
TEST(RuleSelection, ChoosesWhatEachRulesSelectorChooses) {
  // Six rules: no patterns, include only, include with an exclude, two excludes, an include whose
  // exclude removes one of its own matches, and one whose include lies inside the default
  // excludes.
  const std::vector<SelectorRule> rule_patterns = {
      {},
      {{"src/**"}, {}},
      {{"src/**"}, {"**/test_*.py"}},
      {{}, {"*_pb2.py", "gen/**"}},
      {{"**/*.py", "lib/*"}, {"lib/x.py"}},
      {{"venv/**"}, {}},
  };
  // These paths fall on both sides of those patterns, and the list adds a deeper path and a
  // non-ASCII name.
  const std::vector<std::string> paths = {
      "a.py", "src/a.py", "src/test_a.py", "d/a_pb2.py", "gen/g.py", "lib/x.py", "lib/y.py",
      "venv/a.py", "build/b.py", "src/deep/er/c.py", "vendor/v.py", "caf\xc3\xa9.py"};
  // Three runs: no run patterns, a two-pattern `--include`, and two run excludes, so the shared
  // part is tested both empty and non-empty.
  const std::vector<std::pair<Patterns, Patterns>> runs = {
      {{}, {}}, {{"src/**", "lib/**"}, {}}, {{}, {"vendor/**", "**/test_*"}}};
  for (const auto& [cli_include, combined_excludes] : runs) {
    std::vector<Rule> rules;
    std::vector<FileSelector> selectors;
    for (const SelectorRule& patterns : rule_patterns) {
      rules.push_back(rule("r", "call:f"));
      rules.back().include = patterns.include;
      rules.back().exclude = patterns.exclude;
      Result<FileSelector> selector = whole_selector(cli_include, combined_excludes, patterns);
      ASSERT_TRUE(selector.ok()) << selector.error();
      selectors.push_back(std::move(*selector));
    }
    std::vector<CompiledRule> compiled;
    // `rules` is complete before any address is taken, since a later push_back could move the
    // elements that the pointers refer to.
    for (const Rule& r : rules) compiled.push_back(CompiledRule{&r, {}, {}});
    Result<RuleSelection> selection =
        build_rule_selection(".", cli_include, combined_excludes, compiled);
    ASSERT_TRUE(selection.ok()) << selection.error();
    for (const std::string& path : paths) {
      std::vector<size_t> expected;
      // The reference answer: the indices, in order, of every whole selector that accepts the
      // path.
      for (size_t i = 0; i < selectors.size(); ++i)
        if (is_selected(selectors[i], path)) expected.push_back(i);
      EXPECT_EQ(selected_rule_indices(*selection, path), expected) << path;
    }
  }
  // With no rules, building succeeds and no path selects anything.
  Result<RuleSelection> none = build_rule_selection(".", {}, {}, {});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(selected_rule_indices(*none, "a.py").empty());
}

TEST(RuleSelector, AnExcludeOfOneRuleLeavesTheOthersAlone) {
  RuleFile config;
  config.exclude = {"vendor/**"};
  config.rules = {rule("skips-tests", "call:f"), rule("sees-all", "call:g")};
  config.rules[0].exclude = {"tests/**"};
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok()) << compiled.error();
  Result<RuleSelection> selection = build_rule_selection(".", {}, config.exclude, *compiled);
  ASSERT_TRUE(selection.ok()) << selection.error();
  // tests/t.py leaves only rule 1, vendor/v.py is dropped for both rules by the run exclude, and
  // src/s.py keeps both in ascending order.
  EXPECT_EQ(selected_rule_indices(*selection, "tests/t.py"), std::vector<size_t>{1});
  EXPECT_EQ(selected_rule_indices(*selection, "vendor/v.py"), std::vector<size_t>{});
  EXPECT_EQ(selected_rule_indices(*selection, "src/s.py"), (std::vector<size_t>{0, 1}));
}

// Each case makes a pattern too large to compile. Where two are too large, the expected message
// names the first: the `--include` pattern before the rule's include, and the run excludes before
// the rule's.
TEST(RuleSelector, PatternFailuresComeBackUnchangedInOrder) {
  const std::string huge(kHuge, '?');
  test_files::TempDir outside_git;
  struct Case {
    const char* name;
    Patterns cli_include;
    Patterns combined_excludes;
    SelectorRule rule;
    std::string bad;  // the pattern the message must name
  } cases[] = {
      {"rule include", {"ok/**"}, {}, {{"a" + huge}, {}}, "a" + huge},
      {"--include before the rule's", {"b" + huge}, {}, {{"a" + huge}, {}}, "b" + huge},
      {"run excludes before the rule's", {}, {"c" + huge}, {{}, {"d" + huge}}, "c" + huge},
      {"rule exclude", {}, {"ok"}, {{}, {"d" + huge}}, "d" + huge},
  };
  for (const Case& c : cases) {
    Rule r = rule("named", "call:f");
    r.include = c.rule.include;
    r.exclude = c.rule.exclude;
    CompiledRule compiled{&r, {}, {}};
    Result<RuleSelection> selection =
        build_rule_selection(outside_git.path(), c.cli_include, c.combined_excludes, {compiled});
    ASSERT_FALSE(selection.ok()) << c.name;
    // The message holds the pattern as given, with no rule id added.
    EXPECT_EQ(selection.error(),
              "invalid path pattern `" + c.bad + "`: Compiled regex exceeds size limit of 10485760 bytes.")
        << c.name;
  }
}

TEST(RuleSelector, SelectorsStopAtTheFirstFailingRule) {
  const std::string huge(kHuge, '?');
  RuleFile config;
  config.rules = {rule("a", "call:f"), rule("b", "call:f"), rule("c", "call:f")};
  // Rules b and c both have a pattern too large to compile; the error names b's, so c is never
  // reached.
  config.rules[1].include = {"b" + huge};
  config.rules[2].include = {"c" + huge};
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok()) << compiled.error();
  Result<RuleSelection> selection = build_rule_selection(".", {}, {}, *compiled);
  ASSERT_FALSE(selection.ok());
  // Only the start of the message is checked and printed, since the pattern is over 150000
  // characters long.
  EXPECT_TRUE(selection.error().starts_with("invalid path pattern `b???")) << selection.error().substr(0, 40);
}

}  // namespace
}  // namespace vorkel
