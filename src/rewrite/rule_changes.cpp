#include "rewrite/rule_changes.h"

#include <map>
#include <string>
#include <utility>

#include "base/string_map.h"
#include "rewrite/edits_by_file.h"
#include "rewrite/find_replacements.h"

namespace vorkel {
namespace {

// A rule's change with the variables its template sees (the rule's merged variables).
// Borrowed from the rule configuration and the compiled rules.
struct RuleChangeEntry {
  const Change* change = nullptr;
  const StringMap* variables = nullptr;
};

using RuleChangeIndex = std::map<std::string, RuleChangeEntry, std::less<>>;

// The rules that have a change, by id; should two rules share an id, the later one wins.
RuleChangeIndex build_rule_change_index(const std::vector<CompiledRule>& rules) {
  RuleChangeIndex index;
  for (const CompiledRule& compiled : rules) {
    const Rule& rule = *compiled.rule;
    if (rule.change)
      index.insert_or_assign(rule.id, RuleChangeEntry{&*rule.change, &compiled.variables});
  }
  return index;
}

}  // namespace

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
