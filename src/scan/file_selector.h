#pragma once

// Decides for one path, relative to the search root, whether it takes part in a run:
// every non-empty include group must match, no exclude may match, and with `--changed`
// the path must be one of the changed files. Built once, then shared read-only by all
// threads of a run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/regex.h"
#include "base/result.h"

namespace vorkel {

// The changed files of a `--changed` run, in git's order, relative to the search root.
class ChangeList {
 public:
  explicit ChangeList(std::vector<std::string> paths);

  const std::vector<std::string>& paths() const { return paths_; }
  // True when `path_text` equals the path text (normalize_path_text) of an entry.
  bool contains(std::string_view path_text) const;

 private:
  std::vector<std::string> paths_;
  std::vector<std::string> sorted_texts_;
};

struct FileSelector {
  std::vector<std::vector<Regex>> include_groups;
  // The default excludes first, then the caller's.
  std::vector<Regex> excludes;
  std::optional<ChangeList> changed;
};

// Compiles the include groups, then the default and extra excludes, then (with
// `changed`) asks git for the changed files under `root`; the first failure is returned.
Result<FileSelector> build_file_selector(const std::string& root,
                                         const std::vector<std::vector<std::string>>& include_groups,
                                         const std::vector<std::string>& extra_excludes,
                                         bool changed);

// Whether the path (relative to the search root, raw bytes) is selected.
bool is_selected(const FileSelector& selector, std::string_view relative_path);
// The same for a path already normalized (normalize_path_text), for callers that test one
// path against several selectors.
bool is_selected_text(const FileSelector& selector, std::string_view path_text);

// Whether any exclude pattern matches `path_text` as given (already normalized). The
// walk asks this for directories, with a trailing slash, to prune them.
bool is_excluded(const FileSelector& selector, std::string_view path_text);

}  // namespace vorkel
