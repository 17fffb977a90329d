#pragma once

// Reads the cache file's text straight into CacheData, as one stream of JSON events: no
// document tree is built beside the data.
//
// The document is the CacheData record. A record (CacheData, CachedFile, Finding) is an
// object whose members may come in any order, members with other names skipped whatever
// they hold, each named member exactly once; or an array of exactly its values in member
// order. `version` is a non-negative integer that fits 32 bits; `line` and `column` are
// non-negative integers; `rule_id`, `message` and `severity` may be missing or null (absent);
// the other fields are required. `files` and `results` are objects in which a repeated key
// keeps its last value; each results value is an array of findings. White space may surround
// the document; anything else after it, a byte-order mark before it, or nesting deeper than
// kMaxCacheDepth fails the whole text.

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "scan/cache_data.h"

namespace vorkel {

// The deepest nesting of arrays and objects read; deeper texts fail.
inline constexpr size_t kMaxCacheDepth = 128;

// The error is the first fault found; it is never shown, as the cache is then ignored.
Result<CacheData> decode_cache_data(std::string_view text);

}  // namespace vorkel
