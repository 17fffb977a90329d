#pragma once

// The per-file work of a find run, done on the workers.

#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "query/query.h"
#include "query/syntax/python_parser.h"
#include "scan/result_cache.h"

namespace vorkel {

// What the find run's workers share, read-only, for the whole run.
struct FindContext {
  const ResultCache* cache = nullptr;       // absent when the run uses no cache
  const std::string* results_key = nullptr;  // absent without a cache identity
  const Query* query = nullptr;
  const RuleInfo* info = nullptr;
};

// One file's outcome in the find run when it succeeds.
struct FindFileResult {
  std::string path;      // as listed, raw bytes
  std::string file_key;  // the file's cache key; empty when no cache is loaded
  std::string hash;      // content hash of the text as read
  std::vector<Finding> findings;  // in finding order
};

// One file: a failed parser creation (the run's `parser` state) is the file's error before
// anything is read; then read ("could not read {}: {}"), hash, and either the cached
// findings for this content and results key or match_file with the run's parser.
Result<FindFileResult> find_in_file(const FindContext& context, Result<PythonParser>& parser,
                                    const std::string& path);

}  // namespace vorkel
