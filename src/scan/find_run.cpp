#include "scan/find_run.h"

#include <memory>
#include <set>
#include <utility>

#include "base/content_hash.h"
#include "base/file_io.h"
#include "base/text.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"
#include "scan/match_file.h"
#include "scan/results_key.h"

namespace vorkel {

namespace {

// Takes the outcomes in file order: the first error ends the merge; each file's findings are
// stored under the results key (when there are a cache and a key; the file's key then goes
// into `seen`) and appended; reaching `max_matches` cuts the total and stops, so later
// outcomes are never looked at. Takes the outcomes over and drops them on return, so they
// are not held while the cache is saved.
Result<std::vector<Finding>> merge_find_outcomes(std::vector<Result<FindFileResult>> outcomes,
                                                 ResultCache* cache,
                                                 const std::string* results_key,
                                                 std::set<std::string>& seen,
                                                 std::optional<uint64_t> max_matches) {
  std::vector<Finding> total;
  for (Result<FindFileResult>& outcome : outcomes) {
    if (!outcome.ok()) return std::move(outcome).take_error();
    FindFileResult& file = *outcome;
    if (cache && results_key) {
      store_results(*cache, file.file_key, file.hash, *results_key, file.findings);
      seen.insert(std::move(file.file_key));
    }
    total.insert(total.end(), std::make_move_iterator(file.findings.begin()),
                 std::make_move_iterator(file.findings.end()));
    if (max_matches && total.size() >= *max_matches) {
      total.resize(*max_matches);
      break;
    }
  }
  return total;
}

}  // namespace

Result<FindFileResult> find_in_file(const FindContext& context, Result<PythonParser>& parser,
                                    const std::string& path) {
  if (!parser.ok()) return fail(parser.error());
  Result<std::string> source = read_text_file(path);
  if (!source.ok()) return fail("could not read " + lossy_utf8(path) + ": " + source.error());

  FindFileResult result;
  result.hash = content_hash(*source);
  if (context.cache) result.file_key = cache_file_key(*context.cache, path);
  std::optional<std::vector<Finding>> cached;
  if (context.cache && context.results_key)
    cached = lookup_results(*context.cache, result.file_key, result.hash, *context.results_key);
  if (cached) {
    result.findings = std::move(*cached);
  } else {
    Result<std::vector<Finding>> matched =
        match_file(*parser, path, *source, *context.query, *context.info);
    if (!matched.ok()) return std::move(matched).take_error();
    result.findings = std::move(matched).value();
  }
  // A cache file written by hand or by another version may hold another order.
  sort_findings(result.findings);
  return result;
}

std::vector<Result<FindFileResult>> parallel_find_files(WorkerPool& pool,
                                                        const std::vector<std::string>& files,
                                                        const FindContext& context) {
  return parallel_map(
      pool, files.size(), [] { return new_python_parser(); },
      [&](Result<PythonParser>& parser, size_t index) {
        return find_in_file(context, parser, files[index]);
      });
}

Result<std::vector<Finding>> run_find(const std::string& root, const Query& query,
                                      const ScanOptions& options, const RuleInfo& info) {
  std::vector<std::vector<std::string>> include_groups = {options.include};
  include_groups.insert(include_groups.end(), options.required.begin(), options.required.end());
  Result<FileSelector> selector =
      build_file_selector(root, include_groups, options.exclude, options.changed);
  if (!selector.ok()) return std::move(selector).take_error();
  Result<std::vector<std::string>> files = discover_files(root, *selector);
  if (!files.ok()) return std::move(files).take_error();

  std::optional<std::string> results_key;
  if (options.cache_identity)
    results_key = find_results_key(*options.cache_identity, root, options);
  std::optional<ResultCache> cache;
  if (options.use_cache && !options.changed && !options.max_matches) cache = load_cache(root);

  Result<std::unique_ptr<WorkerPool>> pool = WorkerPool::create(options.num_workers);
  if (!pool.ok()) return std::move(pool).take_error();
  FindContext context{cache ? &*cache : nullptr, results_key ? &*results_key : nullptr, &query,
                      &info};
  std::vector<Result<FindFileResult>> outcomes = parallel_find_files(**pool, *files, context);

  std::set<std::string> seen;
  Result<std::vector<Finding>> total =
      merge_find_outcomes(std::move(outcomes), cache ? &*cache : nullptr,
                          results_key ? &*results_key : nullptr, seen, options.max_matches);
  if (!total.ok()) return total;
  if (cache && results_key) {
    prune_cache(*cache, *results_key, seen);
    // The findings stand whether or not the cache could be written.
    (void)save_cache(*cache);
  }
  return total;
}

}  // namespace vorkel
