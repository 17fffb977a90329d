/*
 * Turns the rules of a configuration into compiled rules by merging variables and parsing each
 * query. compile_rules stops at the first rule whose query fails and prefixes the parser's message
 * with that rule's id.
 */
#include "rules/compile_rule.h"

#include <utility>

#include "query/query.h"

namespace vorkel {

Result<CompiledRule> compile_rule(const RuleFile& config, const Rule& rule) {
  StringMap variables = config.variables;
  // insert_or_assign lets a rule's value replace the configuration's on a shared name, without
  // touching other rules.
  for (const auto& [name, value] : rule.variables) variables.insert_or_assign(name, value);

  Result<Query> query = parse_query(rule.query, variables);
  if (!query.ok()) return fail("rule `" + rule.id + "`: " + query.error());
  return CompiledRule{&rule, std::move(*query), std::move(variables)};
}

Result<std::vector<CompiledRule>> compile_rules(const RuleFile& config) {
  std::vector<CompiledRule> compiled;
  compiled.reserve(config.rules.size());
  for (const Rule& rule : config.rules) {
    Result<CompiledRule> one = compile_rule(config, rule);
    if (!one.ok()) return std::move(one).take_error();
    compiled.push_back(std::move(*one));
  }
  return compiled;
}

}  // namespace vorkel
