#pragma once

// The index of the rules' changes that apply_rule_changes looks findings up in; its tests
// reach in here to pin which rule wins an id.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/string_map.h"
#include "rules/compiled_rule.h"
#include "rules/rule_config.h"

namespace vorkel {

// A rule's change with the variables its template sees (the rule's merged variables).
// Borrowed from the rule configuration and the compiled rules.
struct RuleChangeEntry {
  const Change* change = nullptr;
  const StringMap* variables = nullptr;
};

// The rules that have a change, by id.
using RuleChangeIndex = std::map<std::string, RuleChangeEntry, std::less<>>;

// One entry per rule with a change, in rule order.
std::vector<std::pair<std::string, RuleChangeEntry>> collect_rule_changes(
    const std::vector<CompiledRule>& rules);

// The index of collect_rule_changes; should two rules share an id, the later one wins.
RuleChangeIndex build_rule_change_index(const std::vector<CompiledRule>& rules);

}  // namespace vorkel
