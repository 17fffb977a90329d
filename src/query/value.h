#pragma once

// The value after a node pattern's kind: `*`, exact texts, prefixes, `regex:`, numeric
// comparisons and `$name` / `${name}` variables (expanded when defined, captures otherwise).

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/string_map.h"
#include "query/query.h"

namespace vorkel {

// Parses one value text; every failure is one message.
Result<ValuePredicate> parse_value(std::string_view text, const StringMap& variables);

// Reads a comparison operand: optional sign, decimal digits with an optional point and
// exponent, or inf / infinity / nan in any case. Underscores must already be removed.
std::optional<double> parse_decimal_number(std::string_view text);

}  // namespace vorkel
