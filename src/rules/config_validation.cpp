/*
 * Checks a parsed rule configuration before use and returns the first failure as a message. It
 * rejects an empty rule list first, then the file's variable names. Then, one rule at a time in
 * order, it checks the rule's variable names, id, id uniqueness, severity and change label.
 */
#include "rules/config_validation.h"

#include <string>
#include <unordered_set>

#include "base/text.h"

namespace vorkel {

namespace {

// `label` is "rule file" or "rule `{id}`". Names are tested in byte order.
Status check_variable_names(const StringMap& variables, const std::string& label) {
  for (const auto& [name, value] : variables) {
    if (!is_identifier(name)) return fail(label + " has invalid variable name `" + name + "`");
  }
  return {};
}

bool is_known_severity(const std::string& severity) {
  return severity == "info" || severity == "warning" || severity == "error";
}

}  // namespace

Status validate_rule_config(const RuleFile& config) {
  if (config.rules.empty()) return fail("rule configuration must define at least one rule");
  if (Status s = check_variable_names(config.variables, "rule file"); !s.ok()) return s;

  // Ids as written: no trimming, case kept.
  std::unordered_set<std::string> ids;
  for (const Rule& rule : config.rules) {
    // The rule's variables are checked before its id, so a blank id can still appear in the label,
    // as in "rule `  ` has invalid variable name `1x`".
    if (Status s = check_variable_names(rule.variables, "rule `" + rule.id + "`"); !s.ok()) {
      return s;
    }
    // A blank id returns here, so the duplicate check never sees repeated empty ids.
    if (is_blank(rule.id)) return fail("rule IDs cannot be empty");
    // `insert` gives false in `.second` when the id was already seen. For example, ids "a", "a "
    // and "A" are three distinct ids.
    if (!ids.insert(rule.id).second) return fail("duplicate rule ID `" + rule.id + "`");
    if (!is_known_severity(rule.severity)) {
      return fail("rule `" + rule.id + "` has invalid severity `" + rule.severity +
                  "`; expected info, warning, or error");
    }
    // A rule without a change passes, and only the label is checked. An empty replacement is
    // accepted.
    if (rule.change && is_blank(rule.change->label)) {
      return fail("rule `" + rule.id + "`: change labels cannot be empty");
    }
  }
  return {};
}

}  // namespace vorkel
