#pragma once

// The marker test under the suppression checks, which tests probe directly.

#include <string_view>

namespace vorkel {

inline constexpr std::string_view kIgnoreFileMarker = "vorkel: ignore-file";

// Whether `line` carries `marker` for `rule_id`. Only the first occurrence counts; the rest
// of the line, trimmed of white space, is either empty (every rule) or cut at spaces, tabs
// and commas into items, one of which must equal the id.
bool line_has_marker(std::string_view line, std::string_view marker, std::string_view rule_id);

}  // namespace vorkel
