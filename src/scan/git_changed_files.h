#pragma once

// The Python files that git reports as changed relative to HEAD (`--changed`), as paths
// relative to the search directory. Paths are raw bytes, as git names the files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorkel {

// Runs `git rev-parse --show-toplevel` in the search directory (the root, or a file
// root's directory), then `git status --porcelain --untracked-files=all` in the
// repository root, and returns the changed ".py" paths under the search directory, in
// git's order. Deleted files are included.
Result<std::vector<std::string>> git_changed_files(const std::string& root);

}  // namespace vorkel
