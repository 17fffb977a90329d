#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorkel {

// What the driver asks of a find or check run; only read by the runs.
struct ScanOptions {
  std::vector<std::string> include;                // --include: the first include group
  std::vector<std::vector<std::string>> required;  // further include groups (empty from the CLI)
  std::vector<std::string> exclude;                // --exclude, after the default excludes
  bool changed = false;                            // --changed: only files git reports as changed
  std::optional<uint64_t> max_matches;             // --max-matches
  uint64_t num_workers = 1;                        // --num-workers: exact thread count
  bool use_cache = true;
  std::optional<std::string> cache_identity;       // names the request inside the cache file
};

}  // namespace vorkel
