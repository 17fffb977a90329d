#pragma once

// Steps of the configuration loading that tests reach directly.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "rules/rule_config.h"

namespace vorkel {

// Reads the [tool.vorkel] table of a pyproject.toml whose whole content is `text`, merged
// with the rule file named by its `rules-file` (resolved against the directory of `path`).
// Empty when the document has no such table. Not validated.
Result<std::optional<RuleFile>> load_pyproject(const std::string& path, std::string_view text);

// "invalid rule file {path}: {toml_error_text}".
std::string invalid_rule_file_error(const std::string& path, const std::string& toml_error_text);

}  // namespace vorkel
