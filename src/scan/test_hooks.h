#pragma once

// What the tests of scan/ reach below its public headers. Nothing outside the folder
// includes this but tests.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorkel {

// Git's status lines of every form, which a real repository cannot be made to print.
std::vector<std::string> porcelain_paths(std::string_view output, std::string_view repo_root,
                                         std::string_view search_dir);

// The failure to resolve the search directory, which git's own failure comes before.
Result<std::string> resolve_search_directory(const std::string& directory);

// Whole-component stripping for repository and search roots git is never run in.
std::optional<std::string> relative_changed_path(std::string_view repo_root,
                                                 std::string_view search_dir,
                                                 std::string_view path);

// A path undone from git's C-style quoting, and the length of its quoted form.
struct UnquotedPath {
  std::string path;
  size_t length = 0;
};
// Each escape and each malformed quoting, with the length that the status lines rely on.
std::optional<UnquotedPath> unquote_c_style(std::string_view text);

}  // namespace vorkel
