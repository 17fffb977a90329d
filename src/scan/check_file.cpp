#include "scan/check_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/path_components.h"
#include "findings/match_file.h"
#include "scan/run_steps.h"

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

}  // namespace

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
  for (RuleResults& record : result.results) set_listed_path(record.findings, path);
  return result;
}

}  // namespace vorkel
