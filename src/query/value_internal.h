#pragma once

// Parts of value parsing that tests reach directly.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// A reference covers the whole text: `$name` or `${name}` with an identifier name. Gives
// no reference (nullopt) for a text that does not begin with `$`, the name (a view into
// `text`) for a reference, or "invalid variable reference `{}`".
Result<std::optional<std::string_view>> parse_variable_reference(std::string_view text);

// "invalid regex `{}`: {}".
std::string invalid_regex_error(std::string_view pattern, std::string_view engine_error);

}  // namespace vorkel
