#pragma once

// `check --fix`: the findings of a check rewritten through their rules' own changes.

#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "rewrite/apply_counts.h"
#include "rules/compiled_rule.h"

namespace vorkel {

// Every finding whose rule (among `rules`, by id; should two rules share an id, the later one
// wins) has a change becomes an edit (captures first, then the rule's merged variables);
// findings of other rules, and findings of unsafe changes without `allow_unsafe` (counted as
// skipped), are left alone. Every template is expanded before any file is touched; then the
// files are rewritten one by one in path-component order and the first failure stops the
// rewrite, leaving the files before it rewritten. A file reached under several paths is
// rewritten once, and a file whose text is not the one `scanned` gives for it is refused
// (apply_edits_by_file). The findings must come from a run without the cache, since cached
// findings carry no byte ranges or captures; each finding's file is the one its
// `listed()` path names, which the runs set. Fails with "change labels cannot be empty", a
// template message or a file-edit message, each unchanged.
Result<ApplyCounts> apply_rule_changes(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const std::vector<CompiledRule>& rules,
                                       const ScannedHashes& scanned);

}  // namespace vorkel
