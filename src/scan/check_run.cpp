#include "scan/check_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "base/os/file_system.h"
#include "base/path_components.h"
#include "findings/match_file.h"
#include "query/syntax/python_parser.h"
#include "scan/results_key.h"
#include "scan/rule_selectors.h"
#include "scan/run_steps.h"
#include "scan/test_hooks.h"
#include "scan/worker_pool.h"

namespace vorkel {
namespace {

// The SelectedRule of each index, in the order given, carrying the rule's id, message and
// severity so the findings name their rule and the suppression comments apply.
std::vector<SelectedRule> selected_rule_infos(const std::vector<size_t>& indices,
                                              const std::vector<CompiledRule>& rules) {
  std::vector<SelectedRule> selected;
  selected.reserve(indices.size());
  for (size_t index : indices) {
    const CompiledRule& compiled = rules[index];
    const Rule& rule = *compiled.rule;
    selected.push_back(SelectedRule{&compiled.query, RuleInfo{rule.id, rule.message, rule.severity}});
  }
  return selected;
}

// Appends one fresh RuleResults per (index, findings) pair; both lists have the same length.
void zip_rule_results(const std::vector<size_t>& indices,
                      std::vector<std::vector<Finding>> findings, std::vector<RuleResults>& out) {
  for (size_t i = 0; i < indices.size() && i < findings.size(); ++i) {
    out.push_back(RuleResults{std::move(findings[i]), indices[i], /*fresh=*/true});
  }
}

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

// One file: a failed parser creation is the file's error before anything is read; then read
// ("could not read {}: {}"), hash, choose the rules, take each chosen rule's findings from the
// cache when it holds them for this content, and match the rest. The file is parsed in every
// case, also when no rule chooses it or every chosen rule hits, so a syntax error is never
// hidden by the cache.
Result<CheckFileResult> check_file(const CheckContext& context, Result<PythonParser>& parser,
                                   const std::string& path) {
  Result<RunSource> source = read_run_source(parser, context.cache, path);
  if (!source.ok()) return std::move(source).take_error();
  std::optional<std::string> relative = strip_path_prefix(path, *context.base_directory);
  std::string_view display = relative ? std::string_view(*relative) : std::string_view(path);

  CheckFileResult result;
  result.path = path;
  result.hash = std::move(source->hash);
  result.file_key = std::move(source->file_key);

  std::vector<size_t> pending;
  for (size_t index : selected_rule_indices(*context.selection, display)) {
    std::optional<std::vector<Finding>> cached;
    if (context.cache) {
      cached = lookup_results(*context.cache, result.file_key, result.hash,
                              (*context.results_keys)[index]);
    }
    if (!cached) {
      pending.push_back(index);
      continue;
    }
    // A cache file written by hand or by another version may hold another order.
    sort_findings(*cached);
    result.results.push_back(RuleResults{std::move(*cached), index, /*fresh=*/false});
  }

  // Parsed also when nothing is pending, because no rule chooses the file or every chosen
  // rule's findings came from the cache: a syntax error fails the run whatever the cache
  // holds. What a hit saves is the rule's walk.
  Result<std::vector<std::vector<Finding>>> matched =
      match_file_rules(*parser, path, source->text, selected_rule_infos(pending, *context.rules));
  if (!matched.ok()) return std::move(matched).take_error();
  zip_rule_results(pending, std::move(matched).value(), result.results);
  std::stable_sort(result.results.begin(), result.results.end(),
                   [](const RuleResults& a, const RuleResults& b) {
                     return a.rule_index < b.rule_index;
                   });
  return result;
}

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
