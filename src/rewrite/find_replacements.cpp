#include "rewrite/find_replacements.h"

#include <map>
#include <string>
#include <string_view>

#include "base/text.h"
#include "rewrite/file_edit.h"
#include "rewrite/replacement_template.h"
#include "scan/path_components.h"

namespace vorkel {
namespace {

struct ComponentOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    return path_components_less(a, b);
  }
};

// Two path texts with the same components name one file, so their edits land in one list
// and are checked for overlap together rather than applied over each other's offsets.
using EditsByFile = std::map<std::string, std::vector<Edit>, ComponentOrder>;

Status check_label(const Change& change) {
  if (is_blank(change.label)) return fail("change labels cannot be empty");
  return {};
}

}  // namespace

Result<ApplyCounts> apply_replacements(const std::vector<Finding>& findings, bool allow_unsafe,
                                       const Change& change, const StringMap& variables) {
  ApplyCounts counts;
  if (findings.empty()) return counts;
  if (Status label = check_label(change); !label.ok()) return std::move(label).take_error();
  if (change.safety == ChangeSafety::Unsafe && !allow_unsafe) {
    counts.skipped = findings.size();
    return counts;
  }

  EditsByFile edits;
  for (const Finding& finding : findings) {
    Result<std::string> text = expand_replacement(change.replace, variables, finding.captures);
    if (!text.ok()) return std::move(text).take_error();
    edits[finding.path].push_back(Edit{std::move(*text), finding.start_byte, finding.end_byte});
  }

  for (auto& [path, file_edits] : edits) {
    Result<size_t> applied = apply_file_edits(path, file_edits);
    if (!applied.ok()) return std::move(applied).take_error();
    counts.applied += *applied;
  }
  return counts;
}

}  // namespace vorkel
