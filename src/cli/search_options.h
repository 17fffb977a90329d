#pragma once

// The scan options that `find` and `check` both take from their search options.

#include "cli/cli.h"
#include "scan/scan_options.h"

namespace vorkel {

// `include`, `exclude`, `changed`, `max_matches` and `num_workers` as given; `use_cache`
// unless `--no-cache`; no further include groups and no cache identity.
ScanOptions search_scan_options(const SearchArgs& search);

}  // namespace vorkel
