#pragma once

// Each rule's own file selection for the check run, made on the main thread before any file
// is read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "scan/file_selector.h"

namespace vorkel {

// The rules' selectors split so that a path meets the part they all share once: the
// `--include` group and the run's excludes (the default ones first), then each rule's own
// include and exclude patterns. Choosing the rules of every file is then one pass over the
// shared patterns instead of one per rule.
struct RuleSelection {
  struct Own {
    std::vector<Regex> include;  // empty: every path
    std::vector<Regex> exclude;
  };
  FileSelector shared;
  std::vector<Own> own;  // one per rule, in rule order
};

// Each rule's selector (which of a check run's files it looks at): the include groups are
// the `--include` patterns and the rule's `include`; the excludes are the run's combined
// excludes (`--exclude`, then the configuration's `exclude`) followed by the rule's
// `exclude`. Never consults git: with `--changed` the run's own selector already narrowed
// the file list. The first failure, rule by rule, is the result: a pattern failure comes
// back unchanged, without the rule's id.
Result<RuleSelection> build_rule_selection(const std::string& root,
                                           const std::vector<std::string>& include,
                                           const std::vector<std::string>& combined_excludes,
                                           const std::vector<CompiledRule>& compiled);

// The rules whose selector accepts `relative_path`, in ascending order: exactly those for
// which is_selected on the rule's whole selector is true.
std::vector<size_t> selected_rule_indices(const RuleSelection& selection,
                                          std::string_view relative_path);

}  // namespace vorkel
