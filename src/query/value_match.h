#pragma once

// Applying a ValuePredicate to one node text. Texts are the node's source bytes, compared
// byte for byte: nothing is trimmed, unescaped or case-folded.

#include <optional>
#include <string_view>
#include <vector>

#include "base/string_map.h"
#include "query/query.h"

namespace vorkel {

// A capture set maps capture names to captured node texts; a match result lists one
// capture set per way a pattern or condition matched, in order, never deduplicated.
using CaptureSet = StringMap;
using MatchResult = std::vector<CaptureSet>;

// A copy of the incoming set, extended by the capture the test binds, when `text` passes
// the test; nothing otherwise.
//   Exact: the text, or the inner text of a quoted string literal, equals the value.
//   Contains / StartsWith / EndsWith: on the raw text, quotes included.
//   Regex: unanchored search.
//   Numeric: underscores removed, then a decimal number compared with the operand; NaN
//     never passes.
//   Capture: binds an unbound name; a bound name passes only for the same text.
std::optional<CaptureSet> match_value(const ValuePredicate& value, std::string_view text,
                                      const CaptureSet& incoming);

}  // namespace vorkel
