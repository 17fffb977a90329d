/*
 * Builds a FileSelector from pattern lists and an optional git change list, then decides for each
 * path whether it takes part in a run. build_file_selector compiles the include groups, then the
 * default excludes followed by the caller's, then with `changed` fetches the changed paths, and
 * returns the first error it meets. is_selected normalizes the raw path once and hands it to
 * is_selected_text, which tests the include groups, then the excludes, then the change list.
 * ChangeList keeps git's order for paths() and a sorted copy of the normalized texts for lookups.
 */
#include "scan/file_selector.h"

#include <algorithm>

#include "base/text.h"
#include "scan/git_changed_files.h"
#include "scan/path_pattern.h"

namespace vorkel {

// The texts are normalized the same way is_selected normalizes paths, so contains compares like
// with like; duplicate entries are kept and do no harm to the search.
ChangeList::ChangeList(std::vector<std::string> paths) : paths_(std::move(paths)) {
  // A sorted copy keeps the lookup cheap on large change lists.
  sorted_texts_.reserve(paths_.size());
  for (const std::string& path : paths_) sorted_texts_.push_back(normalize_path_text(path));
  // binary_search in contains needs this order, and its comparator orders string views with the
  // same byte-wise operator< that std::sort uses on the strings.
  std::sort(sorted_texts_.begin(), sorted_texts_.end());
}

bool ChangeList::contains(std::string_view path_text) const {
  // An empty list makes every lookup false, so a `--changed` run with no changed files selects
  // nothing.
  return std::binary_search(sorted_texts_.begin(), sorted_texts_.end(), path_text,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

Result<FileSelector> build_file_selector(const std::string& root,
                                         const std::vector<std::vector<std::string>>& include_groups,
                                         const std::vector<std::string>& extra_excludes,
                                         bool changed) {
  FileSelector selector;
  for (const std::vector<std::string>& group : include_groups) {
    Result<std::vector<Regex>> compiled = compile_path_patterns(group);
    if (!compiled.ok()) return std::move(compiled).take_error();
    selector.include_groups.push_back(std::move(*compiled));
  }

  // The defaults come first, so their positions in `excludes` stay the same whatever the caller
  // passes.
  std::vector<std::string> excludes(kDefaultExcludes.begin(), kDefaultExcludes.end());
  excludes.insert(excludes.end(), extra_excludes.begin(), extra_excludes.end());
  // A bad exclude pattern returns here, before git is asked for anything.
  Result<std::vector<Regex>> compiled = compile_path_patterns(excludes);
  if (!compiled.ok()) return std::move(compiled).take_error();
  selector.excludes = std::move(*compiled);

  // Git runs only after every pattern has compiled, so pattern errors are reported ahead of a
  // missing working tree.
  if (changed) {
    Result<std::vector<std::string>> paths = git_changed_files(root);
    if (!paths.ok()) return std::move(paths).take_error();
    selector.changed.emplace(std::move(*paths));
  }
  return selector;
}

bool is_excluded(const FileSelector& selector, std::string_view path_text) {
  // The first pattern that matches decides; an empty list excludes nothing.
  for (const Regex& pattern : selector.excludes)
    if (regex_search(*pattern, path_text)) return true;
  return false;
}

bool is_selected(const FileSelector& selector, std::string_view relative_path) {
  return is_selected_text(selector, normalize_path_text(relative_path));
}

bool is_selected_text(const FileSelector& selector, std::string_view text) {
  for (const std::vector<Regex>& group : selector.include_groups) {
    // An empty group adds no condition, so `{{}}` selects exactly what no groups would.
    if (group.empty()) continue;
    bool matched = std::any_of(group.begin(), group.end(),
                               [&](const Regex& pattern) { return regex_search(*pattern, text); });
    if (!matched) return false;
  }
  // Excludes are tested after the includes and override them, even an include that names the exact
  // file.
  if (is_excluded(selector, text)) return false;
  // Without a change list this is true; with one, the normalized text must be an entry.
  return !selector.changed || selector.changed->contains(text);
}

}  // namespace vorkel
