#pragma once

// `check --fix`: the findings of a check rewritten through their rules' own changes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/string_map.h"
#include "findings/finding.h"
#include "rewrite/find_replacements.h"
#include "rules/compiled_rule.h"
#include "rules/rule_config.h"
#include "scan/scan_options.h"

namespace vorkel {

// The findings of a `check --fix` as found before the rewrite, with what the rewrite did.
struct FixOutcome {
  std::vector<Finding> findings;
  uint64_t applied = 0;
  uint64_t skipped = 0;
};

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

// Every finding whose rule has a change becomes an edit (captures first, then the rule's
// variables); findings of other rules, and findings of unsafe changes without
// `allow_unsafe` (counted as skipped), are left alone. Every template is expanded before any
// file is touched; then the files are rewritten one by one in path-component order and the
// first failure stops the rewrite, leaving the files before it rewritten. A file reached under
// several paths is rewritten once, and a file whose text is not the one `scanned` gives for it
// is refused (apply_edits_by_file). Fails with "change labels cannot be empty", a template
// message or a file-edit message, each unchanged.
Result<ApplyCounts> apply_rule_changes(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const RuleChangeIndex& index,
                                       const ScannedHashes& scanned = {});

// The check run with the cache off (so every finding carries its byte range and captures),
// then apply_rule_changes against the texts that run scanned. A failure of the rewrite is
// returned alone, without the findings.
Result<FixOutcome> fix_check(const std::string& root, const RuleFile& config,
                             const ScanOptions& options, bool allow_unsafe);

}  // namespace vorkel
