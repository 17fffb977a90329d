#pragma once

// Each rule's own file selection for the check run, made on the main thread before any file
// is read.

#include <string>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "scan/file_selector.h"

namespace vorkel {

// The selector deciding which of a check run's files one rule looks at: the include groups
// are the `--include` patterns and the rule's `include`; the excludes are the run's combined
// excludes (`--exclude`, then the configuration's `exclude`) followed by the rule's
// `exclude`. Never consults git: with `--changed` the run's own selector already narrowed
// the file list. A pattern failure comes back unchanged, without the rule's id.
Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled);

// build_rule_selector for every compiled rule in order; the first failure is the result.
Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled);

}  // namespace vorkel
