/*
 * Runs the find scan: lists the selected files, works out the results key and loads the cache,
 * runs find_in_file on a worker pool, then merges the outcomes in file order. During the merge
 * each file's findings are stored in the cache and its hash is recorded, and only after a
 * successful merge are stale entries pruned and the cache saved. Workers see the cache only
 * through a const pointer; it is written only in the merge, after all outcomes have come back.
 */
#include "scan/find_run.h"

#include <memory>
#include <optional>
#include <utility>

#include "scan/find_file.h"
#include "scan/result_cache.h"
#include "scan/results_key.h"
#include "scan/run_steps.h"
#include "scan/worker_pool.h"

namespace vorkel {

namespace {

// find_in_file over every file on the pool, one parser per run of consecutive files; the
// outcomes come back in file order.
std::vector<Result<FindFileResult>> parallel_find_files(WorkerPool& pool,
                                                        const std::vector<std::string>& files,
                                                        const FindContext& context) {
  // parallel_parse_files gives each run of consecutive files one parser state, and the lambda
  // passes it on to find_in_file.
  return parallel_parse_files(pool, files,
                              [&](Result<PythonParser>& parser, const std::string& path) {
                                return find_in_file(context, parser, path);
                              });
}

// merge_in_file_order: each file's findings are stored under the results key (when there are
// a cache and a key), which confirms them for the prune, and appended; its hash goes into
// `scanned`, when given.
Result<std::vector<Finding>> merge_find_outcomes(std::vector<Result<FindFileResult>> outcomes,
                                                 ResultCache* cache,
                                                 const std::string* results_key,
                                                 std::optional<uint64_t> max_matches,
                                                 ScannedHashes* scanned) {
  // The first lambda tells the merge how many findings a file adds, for the max_matches cut; the
  // second folds in a file that the merge accepts.
  return merge_in_file_order(
      std::move(outcomes), max_matches,
      [](const FindFileResult& file) { return file.findings.size(); },
      [&](FindFileResult& file, std::vector<Finding>& total) {
        // Storing happens inside the merge, so only files reached before an error or the cut are
        // written to the cache.
        if (cache && results_key)
          store_results(*cache, file.file_key, file.hash, *results_key, file.findings);
        record_scanned_file(scanned, file.path, file.findings, file.hash);
        append_findings(total, file.findings);
      });
}

}  // namespace

Result<std::vector<Finding>> run_find(const std::string& root, const Query& query,
                                      const ScanOptions& options, const RuleInfo& info,
                                      ScannedHashes* scanned) {
  // options.include is the first group and each required group follows; a file must match every
  // non-empty group.
  std::vector<std::vector<std::string>> include_groups = {options.include};
  include_groups.insert(include_groups.end(), options.required.begin(), options.required.end());
  Result<std::vector<std::string>> files =
      list_run_files(root, include_groups, options.exclude, options.changed);
  if (!files.ok()) return std::move(files).take_error();

  std::optional<std::string> results_key;
  // Without a cache identity there is no key, so nothing is looked up or stored, even with a
  // loaded cache.
  if (options.cache_identity)
    results_key = find_results_key(*options.cache_identity, root, options);
  std::optional<ResultCache> cache = load_run_cache(root, options, *files);

  // The pool is created only after listing and cache loading succeed; if it fails, the run returns
  // before any file is read.
  Result<std::unique_ptr<WorkerPool>> pool = WorkerPool::create(options.num_workers);
  if (!pool.ok()) return std::move(pool).take_error();
  // The pointers refer to locals of this function, which outlive both the pool work and the merge.
  FindContext context{cache ? &*cache : nullptr, results_key ? &*results_key : nullptr, &query,
                      &info};
  std::vector<Result<FindFileResult>> outcomes = parallel_find_files(**pool, *files, context);

  Result<std::vector<Finding>> total =
      merge_find_outcomes(std::move(outcomes), cache ? &*cache : nullptr,
                          results_key ? &*results_key : nullptr, options.max_matches, scanned);
  // Returning here skips the prune and the save, so a failed run leaves the cache file as it was.
  if (!total.ok()) return total;
  // The prune is limited to this one results key, so entries stored under other keys are kept; a
  // failed save does not change the findings returned.
  if (cache && results_key) prune_and_save_cache(*cache, {&*results_key, 1});
  return total;
}

}  // namespace vorkel
