#pragma once

// The on-disk result cache: for each file key, the content hash the results hold for and,
// per results key (one request), the findings that request produced. Loaded once before the
// parallel work, read by the workers, updated, pruned and saved on the main thread.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "scan/cache_data.h"

namespace vorkel {

// Paths are raw bytes, as the file discovery hands them over.
struct ResultCache {
  std::string cache_file;  // `root` joined with the cache file name
  std::string root;        // file keys are relative to it
  CacheData data;
  // Keys that more than one file of this run maps to (mark_shared_keys); never saved.
  std::set<std::string, std::less<>> shared_keys;
};

// The cache of a run over PATH: in PATH's directory when PATH is an existing file, else in
// PATH itself. Never fails: a missing, unreadable, malformed or other-version file gives an
// empty cache, which the next save replaces.
ResultCache load_cache(const std::string& path);

// A discovered file's key: the path with the root's components stripped from its front
// (unchanged when it is not under the root), lossy UTF-8, backslashes made slashes.
std::string cache_file_key(const ResultCache& cache, std::string_view file);

// Marks the keys that two or more of the run's files share: a backslash against a slash, or
// names that differ only in bytes that are not UTF-8. Results under such a key could be
// either file's, so for this run none are looked up or stored there, and the prune removes
// what the run's requests held there before: neither file is ever handed the other's
// findings, not even after one of them is gone. Other requests' results stay as they are.
void mark_shared_keys(ResultCache& cache, const std::vector<std::string>& files);

// A copy of the stored findings when the file key is not shared, the entry exists, its hash
// equals `hash` and it holds `results_key`.
std::optional<std::vector<Finding>> lookup_results(const ResultCache& cache,
                                                   std::string_view file_key,
                                                   std::string_view hash,
                                                   std::string_view results_key);

// Stores a copy of the findings under the results key, confirmed for this run's prune; does
// nothing under a shared file key. A changed hash first drops every request's
// results for the file.
void store_results(ResultCache& cache, const std::string& file_key, const std::string& hash,
                   const std::string& results_key, const std::vector<Finding>& findings);

// Confirms the file's results under the key (a lookup found them still good), so that this
// run's prune keeps them; the run's merge does it on the main thread. Nothing when the file
// holds no such results or its key is shared.
void confirm_results(ResultCache& cache, std::string_view file_key,
                     std::string_view results_key);

// Removes the results under `results_key` that this run did not confirm (never those under
// a shared key) from every file; then every entry left without results.
void prune_cache(ResultCache& cache, std::string_view results_key);

// Writes the pretty JSON through the temporary file (write_cache_file), piece by piece, so a
// failed save never leaves a half-written cache in place. A text that is not UTF-8 fails
// with "could not encode cache: {}".
Status save_cache(const ResultCache& cache);

}  // namespace vorkel
