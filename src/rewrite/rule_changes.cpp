#include "rewrite/rule_changes.h"

#include <utility>

#include "rewrite/edits_by_file.h"
#include "rewrite/find_replacements.h"
#include "rewrite/rule_changes_internal.h"

namespace vorkel {

std::vector<std::pair<std::string, RuleChangeEntry>> collect_rule_changes(
    const std::vector<CompiledRule>& rules) {
  std::vector<std::pair<std::string, RuleChangeEntry>> entries;
  for (const CompiledRule& compiled : rules) {
    const Rule& rule = *compiled.rule;
    if (rule.change) entries.emplace_back(rule.id, RuleChangeEntry{&*rule.change, &compiled.variables});
  }
  return entries;
}

RuleChangeIndex build_rule_change_index(const std::vector<CompiledRule>& rules) {
  RuleChangeIndex index;
  for (auto& [id, entry] : collect_rule_changes(rules)) index.insert_or_assign(id, entry);
  return index;
}

Result<ApplyCounts> apply_rule_changes(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const std::vector<CompiledRule>& rules,
                                       const ScannedHashes& scanned) {
  ApplyCounts counts;
  if (findings.empty()) return counts;
  RuleChangeIndex index = build_rule_change_index(rules);
  if (index.empty()) return counts;

  EditsByFile edits;
  for (const Finding& finding : findings) {
    if (!finding.rule_id) continue;
    auto found = index.find(*finding.rule_id);
    if (found == index.end()) continue;
    const Change& change = *found->second.change;
    if (Status label = check_change_label(change); !label.ok()) return std::move(label).take_error();
    if (change.safety == ChangeSafety::Unsafe && !allow_unsafe) {
      ++counts.skipped;
      continue;
    }
    Status added = add_replacement_edit(edits, finding, change.replace, *found->second.variables);
    if (!added.ok()) return std::move(added).take_error();
  }
  return write_edits(edits, counts, scanned);
}

}  // namespace vorkel
