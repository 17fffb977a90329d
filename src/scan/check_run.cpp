#include "scan/check_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/os/file_system.h"
#include "query/syntax/python_parser.h"
#include "scan/check_file.h"
#include "scan/results_key.h"
#include "scan/rule_selectors.h"
#include "scan/run_steps.h"
#include "scan/worker_pool.h"

namespace vorkel {
namespace {

// check_file over every file on the pool, one parser per run of consecutive files; the
// outcomes come back in file order.
std::vector<Result<CheckFileResult>> parallel_check_files(WorkerPool& pool,
                                                          const std::vector<std::string>& files,
                                                          const CheckContext& context) {
  return parallel_parse_files(pool, files,
                              [&](Result<PythonParser>& parser, const std::string& path) {
                                return check_file(context, parser, path);
                              });
}

// merge_in_file_order without a cut: each rule's fresh findings are stored under its results
// key and its cached ones confirmed, so the prune keeps both (when there is a cache); each
// file's findings are put in place order and appended, and its hash goes into `scanned`,
// when given.
Result<std::vector<Finding>> merge_check_outcomes(std::vector<Result<CheckFileResult>> outcomes,
                                                  ResultCache* cache,
                                                  const std::vector<std::string>& results_keys,
                                                  ScannedHashes* scanned) {
  std::vector<Finding> file_findings;
  return merge_in_file_order(
      std::move(outcomes), std::nullopt,
      [](const CheckFileResult& file) {
        size_t count = 0;
        for (const RuleResults& record : file.results) count += record.findings.size();
        return count;
      },
      [&](CheckFileResult& file, std::vector<Finding>& total) {
        file_findings.clear();
        for (RuleResults& record : file.results) {
          if (cache && record.fresh) {
            store_results(*cache, file.file_key, file.hash, results_keys[record.rule_index],
                          record.findings);
          } else if (cache) {
            confirm_results(*cache, file.file_key, results_keys[record.rule_index]);
          }
          append_findings(file_findings, record.findings);
        }
        // Stable, so the findings of several rules at one place stay in rule order.
        sort_findings(file_findings);
        record_scanned_file(scanned, file.path, file_findings, file.hash);
        append_findings(total, file_findings);
      });
}

}  // namespace

Result<std::vector<Finding>> run_check(const std::string& root, const RuleFile& config,
                                       const std::vector<CompiledRule>& rules,
                                       const ScanOptions& options, ScannedHashes* scanned) {
  std::vector<std::string> combined_excludes = options.exclude;
  combined_excludes.insert(combined_excludes.end(), config.exclude.begin(), config.exclude.end());

  Result<std::vector<std::string>> files =
      list_run_files(root, {options.include}, combined_excludes, options.changed);
  if (!files.ok()) return std::move(files).take_error();

  Result<RuleSelection> selection =
      build_rule_selection(root, options.include, combined_excludes, rules);
  if (!selection.ok()) return std::move(selection).take_error();
  std::vector<std::string> results_keys;
  results_keys.reserve(rules.size());
  for (const CompiledRule& rule : rules)
    results_keys.push_back(rule_cache_key(rule, root, options, combined_excludes));

  std::optional<ResultCache> cache = load_run_cache(root, options, *files);
  std::string base_directory = root_directory(root);

  Result<std::unique_ptr<WorkerPool>> pool = WorkerPool::create(options.num_workers);
  if (!pool.ok()) return std::move(pool).take_error();
  CheckContext context{&base_directory, cache ? &*cache : nullptr, &*selection, &results_keys,
                       &rules};
  std::vector<Result<CheckFileResult>> outcomes = parallel_check_files(**pool, *files, context);

  Result<std::vector<Finding>> total =
      merge_check_outcomes(std::move(outcomes), cache ? &*cache : nullptr, results_keys, scanned);
  if (!total.ok()) return total;

  if (cache) prune_and_save_cache(*cache, results_keys);
  if (options.max_matches && total->size() >= *options.max_matches)
    total->resize(*options.max_matches);
  return total;
}

}  // namespace vorkel
