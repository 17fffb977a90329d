#pragma once

// The nesting limit of decode_cache_data, which tests probe.

#include <cstddef>

namespace vorkel {

// The deepest nesting of arrays and objects read; deeper texts fail.
inline constexpr size_t kMaxCacheDepth = 128;

}  // namespace vorkel
