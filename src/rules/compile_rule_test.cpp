/*
 * Checks compile_rule's variable overlay and its error messages, and that compile_rules keeps
 * configuration order and stops at the first failing rule. Parsed queries are compared through
 * their describe() text.
 */
#include "rules/compile_rule.h"

#include <gtest/gtest.h>

#include "query/query_debug.h"

namespace vorkel {
namespace {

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
  // loop refers to back, which the configuration never defines; only the closes-loop rule's own
  // back=$loop completes a cycle, so the other rules compile.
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
  // Cases line up with config.rules by index, and the ASSERT on the id guards that pairing.
  for (size_t i = 0; i < config.rules.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(config.rules[i].id, c.id);
    Result<CompiledRule> compiled = compile_rule(config, config.rules[i]);
    // A failing case keeps its expected message in the query field, so it is compared with the
    // error instead of a describe() text.
    if (!compiled.ok()) {
      EXPECT_EQ(compiled.error(), c.query) << c.id;
      continue;
    }
    EXPECT_EQ(describe(compiled->query), c.query) << c.id;
    EXPECT_EQ(compiled->variables, c.variables) << c.id;
    // The compiled rule points at the configuration's own Rule rather than a copy, which is why
    // the configuration must outlive it.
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
  // Both second and third are broken; each round repairs the rule that stopped compilation, so the
  // next failure becomes visible.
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
  // Once every rule parses, the results keep configuration order, each pointing at its own rule.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*all)[i].rule, &config.rules[i]);
  EXPECT_EQ(describe((*all)[2].query), R"(Function(Exact("c")))");
}

}  // namespace
}  // namespace vorkel
