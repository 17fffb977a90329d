#include "rules/self_tests.h"

#include <utility>

#include "findings/match_file.h"
#include "query/syntax/python_parser.h"
#include "rules/compile_rule.h"

namespace vorkel {
namespace {

// The file name every example is parsed and matched under.
constexpr std::string_view kRuleTestPath = "<rule-test>.py";

// Whether one example produces at least one finding. Each example gets a parser of its own,
// so nothing left by one example can affect the next.
Result<bool> example_matches(const CompiledRule& compiled, const RuleInfo& info,
                             const std::string& source) {
  Result<PythonParser> parser = new_python_parser();
  if (!parser.ok()) return std::move(parser).take_error();
  Result<std::vector<Finding>> findings =
      match_file(*parser, kRuleTestPath, source, compiled.query, info);
  if (!findings.ok()) return std::move(findings).take_error();
  return !findings->empty();
}

}  // namespace

Result<std::vector<std::string>> run_rule_self_tests(const RuleFile& config) {
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  if (!compiled.ok()) return std::move(compiled).take_error();

  std::vector<std::string> failures;
  for (const CompiledRule& rule : *compiled) {
    const Rule& r = *rule.rule;
    RuleInfo info{r.id, r.message, r.severity};
    for (size_t i = 0; i < r.valid.size(); ++i) {
      Result<bool> matched = example_matches(rule, info, r.valid[i]);
      if (!matched.ok()) return std::move(matched).take_error();
      if (*matched)
        failures.push_back(r.id + " valid example " + std::to_string(i + 1) + " unexpectedly matched");
    }
    for (size_t i = 0; i < r.invalid.size(); ++i) {
      Result<bool> matched = example_matches(rule, info, r.invalid[i]);
      if (!matched.ok()) return std::move(matched).take_error();
      if (!*matched)
        failures.push_back(r.id + " invalid example " + std::to_string(i + 1) + " did not match");
    }
  }
  return failures;
}

}  // namespace vorkel
