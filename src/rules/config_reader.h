#pragma once

// Reading the rule configuration types from TOML text. Keys a type does not declare are
// skipped at every level; absent keys take their defaults; the first value that cannot be
// read, in document order, ends the read. A failure is the display text of the TOML error
// (several lines, ending with a line feed; see toml_error.h).

#include <string_view>

#include "base/result.h"
#include "rules/rule_config.h"

namespace vorkel {

// A standalone rule file (also one named by `rules-file`).
Result<RuleFile> rule_file_from_str(std::string_view text);

// A whole pyproject.toml, of which only [tool.vorkel] is looked at.
Result<PyProject> pyproject_from_str(std::string_view text);

}  // namespace vorkel
