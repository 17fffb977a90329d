#include "rules/compile_rule.h"

#include <gtest/gtest.h>

#include "query/query_debug.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using Patterns = std::vector<std::string>;

// Enough question marks exceed the regex engine's program size limit.
constexpr size_t kHuge = 150000;

Rule rule(std::string id, std::string query, StringMap variables = {}) {
  Rule r;
  r.id = std::move(id);
  r.query = std::move(query);
  r.message = "m";
  r.variables = std::move(variables);
  return r;
}

TEST(CompileRule, RuleVariablesOverlayTheConfigurationsForThatRuleOnly) {
  RuleFile config;
  config.variables = {{"name", "cfg"}, {"kept", "starts_with:k"}, {"loop", "$back"}};
  config.rules = {
      rule("shadows", "call:$name AND child call:$kept", {{"name", "rule"}, {"own", "x"}}),
      rule("plain", "call:$name"),
      rule("borrows", "call:${own}"),
      rule("closes-loop", "call:$loop", {{"back", "$loop"}}),
  };
  struct Case {
    const char* id;
    std::string query;  // describe() of the compiled query, or the message
    StringMap variables;
  } cases[] = {
      {"shadows", R"(Call(Exact("rule")) AND Relationship(Call(StartsWith("k")), Child))",
       {{"kept", "starts_with:k"}, {"loop", "$back"}, {"name", "rule"}, {"own", "x"}}},
      {"plain", R"(Call(Exact("cfg")))", config.variables},
      // Another rule's variable is not seen: an undefined name captures.
      {"borrows", R"(Call(Capture("own")))", config.variables},
      // The rule's own variable joins the configuration's into a cycle.
      {"closes-loop", "rule `closes-loop`: variable `loop` references itself", {}},
  };
  for (size_t i = 0; i < config.rules.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(config.rules[i].id, c.id);
    Result<CompiledRule> compiled = compile_rule(config, config.rules[i]);
    if (!compiled.ok()) {
      EXPECT_EQ(compiled.error(), c.query) << c.id;
      continue;
    }
    EXPECT_EQ(describe(compiled->query), c.query) << c.id;
    EXPECT_EQ(compiled->variables, c.variables) << c.id;
    EXPECT_EQ(compiled->rule, &config.rules[i]) << c.id;
  }
}

TEST(CompileRule, QueryFailuresNameTheRule) {
  RuleFile config;
  struct Case {
    std::string query;
    std::string message;
  } cases[] = {
      {"", "rule `r-1`: the query cannot be empty"},
      {"method:x", "rule `r-1`: unsupported pattern kind `method`"},
      {"call:contains:$nowhere", "rule `r-1`: undefined variable `$nowhere` cannot be used in contains"},
  };
  for (const Case& c : cases) {
    Rule r = rule("r-1", c.query);
    Result<CompiledRule> compiled = compile_rule(config, r);
    ASSERT_FALSE(compiled.ok()) << c.query;
    EXPECT_EQ(compiled.error(), c.message);
  }
}

TEST(CompileRule, AllRulesInOrderStopAtTheFirstFailure) {
  RuleFile config;
  config.rules = {rule("first", "call:a"), rule("second", "call:a AND ("), rule("third", "bogus:b")};
  Result<std::vector<CompiledRule>> all = compile_rules(config);
  ASSERT_FALSE(all.ok());
  // The parser's own message for the second rule; the third (also broken) is never reached.
  Result<Query> second = parse_query("call:a AND (", {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(all.error(), "rule `second`: " + second.error());

  config.rules[1].query = "class:B";
  all = compile_rules(config);
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error(), "rule `third`: unsupported pattern kind `bogus`");

  config.rules[2].query = "function:c";
  all = compile_rules(config);
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*all)[i].rule, &config.rules[i]);
  EXPECT_EQ(describe((*all)[2].query), R"(Function(Exact("c")))");
}

struct SelectorRule {
  Patterns include;
  Patterns exclude;
};

TEST(RuleSelector, IncludeGroupsAndExcludesCombine) {
  struct Case {
    const char* name;
    Patterns cli_include;
    Patterns combined_excludes;
    SelectorRule rule;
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
    Result<FileSelector> selector = build_rule_selector(".", c.cli_include, c.combined_excludes, compiled);
    ASSERT_TRUE(selector.ok()) << c.name << ": " << selector.error();
    EXPECT_FALSE(selector->changed.has_value()) << c.name;
    for (const auto& [path, selected] : c.paths)
      EXPECT_EQ(is_selected(*selector, path), selected) << c.name << ": " << path;
  }
}

TEST(RuleSelector, AnExcludeOfOneRuleLeavesTheOthersAlone) {
  RuleFile config;
  config.exclude = {"vendor/**"};
  config.rules = {rule("skips-tests", "call:f"), rule("sees-all", "call:g")};
  config.rules[0].exclude = {"tests/**"};
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok()) << compiled.error();
  Result<std::vector<FileSelector>> selectors = build_rule_selectors(".", {}, config.exclude, *compiled);
  ASSERT_TRUE(selectors.ok()) << selectors.error();
  ASSERT_EQ(selectors->size(), 2u);
  EXPECT_FALSE(is_selected((*selectors)[0], "tests/t.py"));
  EXPECT_TRUE(is_selected((*selectors)[1], "tests/t.py"));
  EXPECT_FALSE(is_selected((*selectors)[0], "vendor/v.py"));
  EXPECT_FALSE(is_selected((*selectors)[1], "vendor/v.py"));
}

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
    Result<FileSelector> selector =
        build_rule_selector(outside_git.path(), c.cli_include, c.combined_excludes, compiled);
    ASSERT_FALSE(selector.ok()) << c.name;
    EXPECT_EQ(selector.error(),
              "invalid path pattern `" + c.bad + "`: Compiled regex exceeds size limit of 10485760 bytes.")
        << c.name;
  }
}

TEST(RuleSelector, SelectorsStopAtTheFirstFailingRule) {
  const std::string huge(kHuge, '?');
  RuleFile config;
  config.rules = {rule("a", "call:f"), rule("b", "call:f"), rule("c", "call:f")};
  config.rules[1].include = {"b" + huge};
  config.rules[2].include = {"c" + huge};
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok()) << compiled.error();
  Result<std::vector<FileSelector>> selectors = build_rule_selectors(".", {}, {}, *compiled);
  ASSERT_FALSE(selectors.ok());
  EXPECT_TRUE(selectors.error().starts_with("invalid path pattern `b???")) << selectors.error().substr(0, 40);
}

}  // namespace
}  // namespace vorkel
