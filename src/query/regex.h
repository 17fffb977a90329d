#pragma once

// Regular expressions for query values and path patterns: one engine, one set of settings.
// A compiled pattern is immutable and may be searched from many threads at once.

#include <re2/re2.h>

#include <memory>
#include <string_view>

#include "base/result.h"

namespace vorkel {

using Regex = std::shared_ptr<const RE2>;

// Compiles `pattern` (Unicode-aware, case-sensitive, compiled size limit 10485760 bytes,
// nesting depth 250) or returns the engine's error text.
Result<Regex> compile_regex(std::string_view pattern);

// Unanchored search: true when the pattern matches anywhere in `text`.
inline bool regex_search(const RE2& regex, std::string_view text) {
  return RE2::PartialMatch(text, regex);
}

}  // namespace vorkel
