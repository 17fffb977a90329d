/*
 * Copies the search arguments shared by `find` and `check` into a fresh `ScanOptions`, turning
 * `--no-cache` into `use_cache`.
 */
#include "cli/search_options.h"

namespace vorkel {

ScanOptions search_scan_options(const SearchArgs& search) {
  ScanOptions options;
  options.include = search.include;
  options.exclude = search.exclude;
  options.changed = search.changed;
  options.max_matches = search.max_matches;
  options.num_workers = search.num_workers;
  options.use_cache = !search.no_cache;
  return options;
}

}  // namespace vorkel
