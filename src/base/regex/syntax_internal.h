#pragma once

// Limits of the regex translator that tests probe.

#include <cstddef>

namespace vorkel {

// Groups may nest at most this deep.
inline constexpr size_t kRegexNestLimit = 250;

}  // namespace vorkel
