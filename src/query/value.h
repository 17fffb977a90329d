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

// A reference covers the whole text: `$name` or `${name}` with an identifier name. Gives
// no reference (nullopt) for a text that does not begin with `$`, the name (a view into
// `text`) for a reference, or "invalid variable reference `{}`".
Result<std::optional<std::string_view>> parse_variable_reference(std::string_view text);

// The text after `regex:` with a whole-text variable replaced by its value.
Result<std::string> resolve_regex_text(std::string_view text, const StringMap& variables);

// Reads a comparison operand: optional sign, decimal digits with an optional point and
// exponent, or inf / infinity / nan in any case. Underscores must already be removed.
std::optional<double> parse_decimal_number(std::string_view text);

ValuePredicate value_predicate_exact(std::string text);
ValuePredicate value_predicate_contains(std::string text);
ValuePredicate value_predicate_starts_with(std::string text);
ValuePredicate value_predicate_ends_with(std::string text);

// "invalid regex `{}`: {}".
std::string invalid_regex_error(std::string_view pattern, std::string_view engine_error);

}  // namespace vorkel
