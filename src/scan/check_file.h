#pragma once

// The per-file work of a check run, done on the workers.

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "query/syntax/python_parser.h"
#include "rules/compiled_rule.h"
#include "scan/result_cache.h"
#include "scan/rule_selectors.h"

namespace vorkel {

// What the check run's workers share, read-only, for the whole run. The three lists are
// indexed by the rule's position in the configuration.
struct CheckContext {
  // What a file's path is made relative to when the rules choose their files
  // (root_directory: PATH, or its directory part when PATH names an existing file).
  const std::string* base_directory = nullptr;
  const ResultCache* cache = nullptr;           // absent when the run uses no cache
  const RuleSelection* selection = nullptr;
  const std::vector<std::string>* results_keys = nullptr;
  const std::vector<CompiledRule>* rules = nullptr;
};

// One rule's findings in one file, in finding order.
struct RuleResults {
  std::vector<Finding> findings;
  size_t rule_index = 0;
  bool fresh = false;  // computed in this run, so to be stored; false when taken from the cache
};

// One file's outcome in the check run when it succeeds.
struct CheckFileResult {
  std::string path;      // as listed, raw bytes
  std::string file_key;  // the file's cache key; empty when no cache is loaded
  std::string hash;      // content hash of the text as read
  std::vector<RuleResults> results;  // one per rule the file chose, by ascending rule index
};

// One file: a failed parser creation is the file's error before anything is read; then read
// ("could not read {}: {}"), hash, choose the rules, take each chosen rule's findings from the
// cache when it holds them for this content, and match the rest. The file is parsed in every
// case, also when no rule chooses it or every chosen rule hits, so a syntax error is never
// hidden by the cache.
Result<CheckFileResult> check_file(const CheckContext& context, Result<PythonParser>& parser,
                                   const std::string& path);

}  // namespace vorkel
