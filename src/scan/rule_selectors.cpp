/*
 * Builds each rule's file selector for a check run and splits the set into one shared part and a
 * per-rule remainder, so that a path meets the common patterns once. build_rule_selector assembles
 * one rule's whole selector, build_rule_selectors repeats it in rule order and stops at the first
 * error, and build_rule_selection slices the results apart. selected_rule_indices then tests a
 * path against the shared part once and against each rule's remainder.
 */
#include "scan/rule_selectors.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "scan/path_pattern.h"

namespace vorkel {
namespace {

// The whole selector of one rule, as build_rule_selection describes it.
Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled) {
  const Rule& rule = *compiled.rule;
  // Group order matters: build_rule_selection reads group 0 as the shared `--include` patterns and
  // group 1 as the rule's own.
  std::vector<std::vector<std::string>> include_groups = {include, rule.include};
  std::vector<std::string> excludes = combined_excludes;
  // The rule's excludes go after the run's, so every selector begins with the same prefix that
  // build_rule_selection slices off, and a failing run pattern is reported before a failing rule
  // pattern.
  excludes.insert(excludes.end(), rule.exclude.begin(), rule.exclude.end());
  return build_file_selector(root, include_groups, excludes, /*changed=*/false);
}

// build_rule_selector for every compiled rule in order; the first failure is the result.
Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled) {
  std::vector<FileSelector> selectors;
  selectors.reserve(compiled.size());
  for (const CompiledRule& rule : compiled) {
    Result<FileSelector> one = build_rule_selector(root, include, combined_excludes, rule);
    // Returning here means the rules after a failing one never compile their patterns.
    if (!one.ok()) return std::move(one).take_error();
    selectors.push_back(std::move(*one));
  }
  return selectors;
}

}  // namespace

Result<RuleSelection> build_rule_selection(const std::string& root,
                                           const std::vector<std::string>& include,
                                           const std::vector<std::string>& combined_excludes,
                                           const std::vector<CompiledRule>& compiled) {
  Result<std::vector<FileSelector>> selectors =
      build_rule_selectors(root, include, combined_excludes, compiled);
  if (!selectors.ok()) return std::move(selectors).take_error();
  RuleSelection selection;
  // With no rules, the shared selector stays default-built and own stays empty, and
  // selected_rule_indices answers that with no indices.
  if (selectors->empty()) return selection;

  // Each selector holds the include groups {--include, the rule's include} and the excludes
  // defaults, combined, then the rule's own; the compiled patterns are shared, not copied.
  const size_t shared_excludes = kDefaultExcludes.size() + combined_excludes.size();
  // Any selector could supply the shared part, since all were built from the same `include` and
  // `combined_excludes`. If kDefaultExcludes held 3 patterns and combined_excludes held 2, the
  // first 5 excludes would be shared and the rest would be the rule's.
  const FileSelector& first = selectors->front();
  selection.shared.include_groups.push_back(first.include_groups[0]);
  selection.shared.excludes.assign(first.excludes.begin(),
                                   first.excludes.begin() + shared_excludes);
  selection.own.reserve(selectors->size());
  for (FileSelector& selector : *selectors) {
    RuleSelection::Own own;
    own.include = std::move(selector.include_groups[1]);
    own.exclude.assign(selector.excludes.begin() + shared_excludes, selector.excludes.end());
    selection.own.push_back(std::move(own));
  }
  return selection;
}

std::vector<size_t> selected_rule_indices(const RuleSelection& selection,
                                          std::string_view relative_path) {
  std::vector<size_t> indices;
  if (selection.own.empty()) return indices;
  const std::string text = normalize_path_text(relative_path);
  // A path that the shared part rejects is dropped for every rule at once.
  if (!is_selected_text(selection.shared, text)) return indices;
  auto matches = [&](const Regex& pattern) { return regex_search(*pattern, text); };
  for (size_t i = 0; i < selection.own.size(); ++i) {
    const RuleSelection::Own& own = selection.own[i];
    if (!own.include.empty() && std::none_of(own.include.begin(), own.include.end(), matches))
      continue;
    if (std::any_of(own.exclude.begin(), own.exclude.end(), matches)) continue;
    indices.push_back(i);
  }
  return indices;
}

}  // namespace vorkel
