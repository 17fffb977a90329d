#pragma once

// The path pattern language of `--include`, `--exclude` and the rule configuration: globs
// over slash-separated relative paths, translated into anchored regular expressions.
//
//   **/  -> (?:.*/)?   zero or more leading directories
//   **   -> .*         anything, slashes included (but not a line feed)
//   *    -> [^/]*      anything within one component
//   ?    -> [^/]       one character other than a slash
//   any other character matches itself.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/regex.h"
#include "base/result.h"

namespace vorkel {

// Excluded from every run, ahead of the caller's excludes.
inline constexpr std::array<std::string_view, 6> kDefaultExcludes = {
    "**/.git/**",  "**/target/**",      "**/.venv/**",
    "**/venv/**",  "**/__pycache__/**", "**/.vorkel-cache.json",
};

// The anchored regular expression for one pattern.
std::string glob_to_regex(std::string_view pattern);

// Compiles each pattern in order; the first that the engine refuses gives
// "invalid path pattern `{}`: {}".
Result<std::vector<Regex>> compile_path_patterns(const std::vector<std::string>& patterns);

}  // namespace vorkel
