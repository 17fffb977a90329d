#pragma once

// The steps of git_changed_files that tests reach directly.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorkel {

// The ".py" paths of porcelain status output (LF or CR LF line ends), relative to
// `search_dir` (canonical); renames count under their new path, quoted names are
// unquoted, files outside `search_dir` are dropped.
std::vector<std::string> porcelain_paths(std::string_view output, std::string_view repo_root,
                                         std::string_view search_dir);

// The search directory made absolute with links, "." and ".." resolved; fails with
// "could not resolve search path {}: {}".
Result<std::string> resolve_search_directory(const std::string& directory);

// `path` (relative to the repository root) relative to `search_dir`, or none when the
// file lies outside it.
std::optional<std::string> relative_changed_path(std::string_view repo_root,
                                                 std::string_view search_dir,
                                                 std::string_view path);

// Undoes git's C-style quoting of one path: `text` starts with a double quote; the escapes
// are \" \\ \a \b \t \n \v \f \r and three octal digits. Returns the path and the length
// of the quoted form, or none when the text is not a complete quoted path.
struct UnquotedPath {
  std::string path;
  size_t length = 0;
};
std::optional<UnquotedPath> unquote_c_style(std::string_view text);

}  // namespace vorkel
