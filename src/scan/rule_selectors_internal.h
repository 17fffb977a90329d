#pragma once

// Each rule's whole selector, which tests build directly.

#include <string>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "scan/file_selector.h"

namespace vorkel {

// For every compiled rule in order, the selector deciding which of a check run's files it
// looks at: the include groups are the `--include` patterns and the rule's `include`; the
// excludes are the run's combined excludes (`--exclude`, then the configuration's `exclude`)
// followed by the rule's `exclude`. Never consults git: with `--changed` the run's own
// selector already narrowed the file list. The first failure is the result: a pattern
// failure comes back unchanged, without the rule's id.
Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled);

// The selector that build_rule_selectors makes for one rule.
Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled);

}  // namespace vorkel
