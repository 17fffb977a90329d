#pragma once

// The scan behind `find`: one query over every selected Python file under a root, on a pool
// of worker threads, with unchanged files' findings taken from the result cache.

#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "query/query.h"
#include "scan/scan_options.h"

namespace vorkel {

// The run: select and list the files, load the cache (only with `use_cache`, without
// `changed` and without `max_matches`), match on `num_workers` threads, then merge in file
// order. The first error in file order ends the run and nothing is saved; `max_matches` cuts
// the total and stops the merge, so later files' errors are not reported. A failed cache save
// is ignored. `root` is PATH as given on the command line, raw bytes. Each finding carries
// the listed path of its file (`listed()`); with `scanned`, the hash of the text of each
// file with findings is put there for a rewrite to check against.
Result<std::vector<Finding>> run_find(const std::string& root, const Query& query,
                                      const ScanOptions& options, const RuleInfo& info,
                                      ScannedHashes* scanned = nullptr);

}  // namespace vorkel
