#pragma once

// The result cache's file on disk, apart from what it holds. It sits in a scanned tree,
// where anything may have been put in its place or in its temporary file's, so it is read
// only when it is a regular file of sane size and written only through a temporary file
// created afresh. Whatever reads or writes the cache's text goes through these two.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// A cache file of this size or more (1 GiB) is never read: the cache of a very large tree
// stays far below it, and a file growing without end is stopped there.
inline constexpr uint64_t kMaxCacheFileBytes = uint64_t{1} << 30;

// The cache file's text. An error (for the caller to treat as an empty cache) when it is
// missing, unreadable or not UTF-8, when it is not a regular file (a FIFO, a device: never
// waited on), or when it holds kMaxCacheFileBytes or more.
Result<std::string> read_cache_file(const std::string& cache_file);

// Replaces the cache file with `text` by a rename from the temporary file, the cache file's
// name with ".tmp" appended. Whatever is at that name is removed first and the temporary
// file is created exclusively, so no link planted there, symbolic or hard, is written
// through. Fails with "could not write {}: {}" (the temporary file) or "could not replace
// {}: {}" (the cache file); a failed rename leaves the temporary file behind.
Status write_cache_file(const std::string& cache_file, std::string_view text);

}  // namespace vorkel
