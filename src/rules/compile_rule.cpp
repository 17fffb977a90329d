#include "rules/compile_rule.h"

#include <utility>

#include "query/query.h"

namespace vorkel {

Result<CompiledRule> compile_rule(const RuleFile& config, const Rule& rule) {
  StringMap variables = config.variables;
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

Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled) {
  const Rule& rule = *compiled.rule;
  std::vector<std::vector<std::string>> include_groups = {include, rule.include};
  std::vector<std::string> excludes = combined_excludes;
  excludes.insert(excludes.end(), rule.exclude.begin(), rule.exclude.end());
  return build_file_selector(root, include_groups, excludes, /*changed=*/false);
}

Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled) {
  std::vector<FileSelector> selectors;
  selectors.reserve(compiled.size());
  for (const CompiledRule& rule : compiled) {
    Result<FileSelector> one = build_rule_selector(root, include, combined_excludes, rule);
    if (!one.ok()) return std::move(one).take_error();
    selectors.push_back(std::move(*one));
  }
  return selectors;
}

}  // namespace vorkel
