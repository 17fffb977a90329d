#pragma once

// The scan behind `check`: every compiled rule of a configuration over every selected Python
// file under a root, on a pool of worker threads. Each rule picks its own files, each file is
// parsed once for all its rules, and unchanged files' findings come from the result cache
// per rule.

#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "rules/compiled_rule.h"
#include "rules/rule_config.h"
#include "scan/scan_options.h"

namespace vorkel {

// The run over `rules`, the rules of `config` compiled in configuration order: list the files
// once, build each rule's selector and results key, load the cache (only with `use_cache`,
// without `changed` and without `max_matches`), check on `num_workers` threads, then merge in
// file order: each file's findings in line and column order (rules at one place in rule
// order), files in the order of the file list. The first error in file order ends the run and
// nothing is saved. Stale cache entries are pruned per rule before the save; a failed save is
// ignored. `max_matches` cuts the total at the end. `root` is PATH as given on the command
// line, raw bytes. Each finding carries the listed path of its file (`listed()`); with
// `scanned`, the hash of the text of each file with findings is put there for a rewrite to
// check against.
Result<std::vector<Finding>> run_check(const std::string& root, const RuleFile& config,
                                       const std::vector<CompiledRule>& rules,
                                       const ScanOptions& options,
                                       ScannedHashes* scanned = nullptr);

}  // namespace vorkel
