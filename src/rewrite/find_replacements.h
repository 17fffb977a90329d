#pragma once

// `find --replace`: every finding rewritten through one replacement template.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/string_map.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "rewrite/apply_counts.h"
#include "rewrite/edits_by_file.h"
#include "rules/rule_config.h"

namespace vorkel {

// The steps shared by every rewrite through templates.

// Fails with "change labels cannot be empty" when the change's label is blank.
Status check_change_label(const Change& change);

// Expands `template_text` for `finding` (captures first, then `variables`) and adds the edit
// of the finding's byte range to its file, under its `listed()` path; a template message is
// returned unchanged.
Status add_replacement_edit(EditsByFile& edits, const Finding& finding,
                            std::string_view template_text, const StringMap& variables);

// apply_edits_by_file, with the number of edits written put into `counts`.
Result<ApplyCounts> write_edits(EditsByFile& edits, ApplyCounts counts,
                                const ScannedHashes& scanned);

// Expands `change.replace` for every finding (captures first, then `variables`) before any
// file is touched, then rewrites the files one by one in path-component order, the order of
// file discovery, and stops at the first failure: files before it stay rewritten, files after
// it are not touched. A file reached under several paths is rewritten once, and a file whose
// text is not the one `scanned` gives for it is refused (apply_edits_by_file). An unsafe
// change without `allow_unsafe` only counts the findings as skipped. No findings: zero counts
// and nothing else. Each finding's file is the one its `listed()` path names, which the runs
// set. Fails with "change labels cannot be empty", a template message or a file-edit message,
// each unchanged.
Result<ApplyCounts> apply_replacements(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const Change& change, const StringMap& variables,
                                       const ScannedHashes& scanned);

}  // namespace vorkel
