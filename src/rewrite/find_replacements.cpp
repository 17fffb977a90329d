/*
 * Rewrites files for a list of findings through one replacement template. The label is checked
 * first, then each finding's template expansion becomes an edit grouped under its listed path, and
 * only then does write_edits hand all groups to apply_edits_by_file. A template failure therefore
 * returns before any file is written.
 */
#include "rewrite/find_replacements.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "rewrite/replacement_template.h"

namespace vorkel {

Status check_change_label(const Change& change) {
  if (is_blank(change.label)) return fail("change labels cannot be empty");
  return {};
}

Status add_replacement_edit(EditsByFile& edits, const Finding& finding,
                            std::string_view template_text, const StringMap& variables) {
  Result<std::string> text = expand_replacement(template_text, variables, finding.captures);
  if (!text.ok()) return std::move(text).take_error();
  edits[finding.listed()].push_back(
      Edit{std::move(*text), finding.start_byte, finding.end_byte});
  return {};
}

Result<ApplyCounts> write_edits(EditsByFile& edits, ApplyCounts counts,
                                const ScannedHashes& scanned) {
  Result<uint64_t> applied = apply_edits_by_file(edits, scanned);
  if (!applied.ok()) return std::move(applied).take_error();
  counts.applied = *applied;
  return counts;
}

Result<ApplyCounts> apply_replacements(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const Change& change, const StringMap& variables,
                                       const ScannedHashes& scanned) {
  ApplyCounts counts;
  // An empty list returns zero counts before the label check, so a blank label passes when nothing
  // would change.
  if (findings.empty()) return counts;
  if (Status label = check_change_label(change); !label.ok()) return std::move(label).take_error();
  if (change.safety == ChangeSafety::Unsafe && !allow_unsafe) {
    // Every finding counts as skipped and none is expanded, so a template with an undefined
    // variable does not fail here.
    counts.skipped = findings.size();
    return counts;
  }

  EditsByFile edits;
  for (const Finding& finding : findings) {
    Status added = add_replacement_edit(edits, finding, change.replace, variables);
    if (!added.ok()) return std::move(added).take_error();
  }
  return write_edits(edits, counts, scanned);
}

}  // namespace vorkel
