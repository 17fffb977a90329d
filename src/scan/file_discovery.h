#pragma once

// Turns the PATH of a run into its file list: the ".py" files under it that the run's
// selector accepts, sorted component by component.

#include <string>
#include <vector>

#include "base/result.h"
#include "scan/file_selector.h"

namespace vorkel {

// A root that is a file yields itself (when selected); a directory is walked, following
// symbolic links, with directories pruned by the selector's excludes. Each path is the
// root joined with the names below it, as raw bytes. Fails with "could not read {}: {}"
// or "could not read directory entry: {}"; no partial list is returned.
Result<std::vector<std::string>> discover_files(const std::string& root, const FileSelector& selector);

}  // namespace vorkel
