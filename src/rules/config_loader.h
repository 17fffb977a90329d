#pragma once

// Finding and loading the rule configuration of `check` and `test-rules`: from the file
// named by --rules, or from the nearest pyproject.toml with a [tool.vorkel] table above a
// start path. Paths are raw bytes as the caller wrote them; messages show them as lossy
// UTF-8. Every RuleFile returned by discover_config and load_rules_path is merged and
// valid.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "rules/rule_config.h"

namespace vorkel {

// Walks upward from `start` (its directory when it names a file) over the canonical path;
// the first pyproject.toml holding [tool.vorkel] wins. A pyproject.toml on the way that
// cannot be read or parsed ends the search.
Result<RuleFile> discover_config(const std::string& start);

// Reads a standalone rule file, or the [tool.vorkel] table of a file named
// "pyproject.toml".
Result<RuleFile> load_rules_path(const std::string& path);

}  // namespace vorkel
