#pragma once

// Inline suppression comments. "vorkel: ignore" on a node's line or the line above it
// silences a rule for that node; "vorkel: ignore-file" on any line silences it for the
// whole file. A marker alone covers every rule; ids after it cover only those rules. Only a
// run with a rule id honours markers (`find` has none).

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text.h"  // source_lines

namespace vorkel {

inline constexpr std::string_view kIgnoreMarker = "vorkel: ignore";

// Whether any line carries the file marker for the rule.
bool file_ignores_rule(const std::vector<std::string_view>& lines, std::string_view rule_id);

// Whether the node marker covers the rule on the node's start row or the row above it.
bool node_is_suppressed(const std::vector<std::string_view>& lines, uint32_t start_row,
                        std::string_view rule_id);

}  // namespace vorkel
