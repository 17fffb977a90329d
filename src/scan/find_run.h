#pragma once

// The scan behind `find`: one query over every selected Python file under a root, on a pool
// of worker threads, with unchanged files' findings taken from the result cache.

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "query/query.h"
#include "query/syntax/python_parser.h"
#include "scan/result_cache.h"
#include "scan/scan_options.h"
#include "scan/worker_pool.h"

namespace vorkel {

// What the workers share, read-only, for the whole run.
struct FindContext {
  const ResultCache* cache = nullptr;       // absent when the run uses no cache
  const std::string* results_key = nullptr;  // absent without a cache identity
  const Query* query = nullptr;
  const RuleInfo* info = nullptr;
};

// One file's outcome when it succeeds.
struct FindFileResult {
  std::string file_key;  // the file's cache key; empty when no cache is loaded
  std::string hash;      // content hash of the text as read
  std::vector<Finding> findings;  // in finding order
};

// One file: a failed parser creation (the run's `parser` state) is the file's error before
// anything is read; then read ("could not read {}: {}"), hash, and either the cached
// findings for this content and results key or match_file with the run's parser.
Result<FindFileResult> find_in_file(const FindContext& context, Result<PythonParser>& parser,
                                    const std::string& path);

// find_in_file over every file on the pool, one parser per run of consecutive files; the
// outcomes come back in file order.
std::vector<Result<FindFileResult>> parallel_find_files(WorkerPool& pool,
                                                        const std::vector<std::string>& files,
                                                        const FindContext& context);

// The run: select and list the files, load the cache (only with `use_cache`, without
// `changed` and without `max_matches`), match on `num_workers` threads, then merge in file
// order. The first error in file order ends the run and nothing is saved; `max_matches` cuts
// the total and stops the merge, so later files' errors are not reported. A failed cache save
// is ignored. `root` is PATH as given on the command line, raw bytes. With `scanned`, the
// hash of the text of each file with findings is put there for a rewrite to check against.
Result<std::vector<Finding>> run_find(const std::string& root, const Query& query,
                                      const ScanOptions& options, const RuleInfo& info,
                                      ScannedHashes* scanned = nullptr);

}  // namespace vorkel
