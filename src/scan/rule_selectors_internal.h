#pragma once

// One rule's selector, which tests build directly.

#include <string>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "scan/file_selector.h"

namespace vorkel {

// The selector that build_rule_selectors makes for one rule.
Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled);

}  // namespace vorkel
