#pragma once

// The nesting guard of TomlDocument::parse, which tests probe directly.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorkel {

// Deeper key paths than this are refused before toml++ sees them: it walks nested tables
// recursively and would run out of stack.
inline constexpr size_t kMaxTomlNesting = 1000;

// Where a key path or value nesting deeper than `limit` starts, if anywhere. A light scan
// that knows strings, comments, headers, dotted keys and brackets; it may overestimate a
// little, never underestimate.
std::optional<size_t> find_excessive_nesting(std::string_view text, size_t limit);

}  // namespace vorkel
