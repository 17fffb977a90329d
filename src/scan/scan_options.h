#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/string_map.h"

namespace vorkel {

// The request of a find run as the cache names it: the query as written and the variables
// it was read with.
struct FindIdentity {
  std::string query;
  StringMap variables;
};

// What the driver asks of a find or check run; only read by the runs.
struct ScanOptions {
  std::vector<std::string> include;                // --include: the first include group
  std::vector<std::vector<std::string>> required;  // further include groups (empty from the CLI)
  std::vector<std::string> exclude;                // --exclude, after the default excludes
  bool changed = false;                            // --changed: only files git reports as changed
  std::optional<uint64_t> max_matches;             // --max-matches
  uint64_t num_workers = 1;                        // --num-workers: exact thread count
  bool use_cache = true;
  std::optional<FindIdentity> cache_identity;      // names the request inside the cache file
};

}  // namespace vorkel
