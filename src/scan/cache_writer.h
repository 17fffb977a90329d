#pragma once

// Writes CacheData as the cache file's text: the pretty JSON layout, `version` then `files`
// in key order, each file's `hash` then `results` in key order, each finding as its JSON
// object form. The text goes out piece by piece as it is made; no document tree is built.

#include <string>

#include "base/result.h"
#include "scan/cache_data.h"
#include "scan/cache_file.h"

namespace vorkel {

// Fails, with the JSON writer's words, at the first text that is not valid UTF-8. A write
// that fails on the way stops it early; the output then holds that failure.
Status write_cache_text(const CacheData& data, CacheTextOutput& output);

// The whole text at once (the cache's tests and fuzzer).
Result<std::string> encode_cache_data(const CacheData& data);

}  // namespace vorkel
