#pragma once

// The edits of a whole rewrite, grouped by file, and their application file by file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "rewrite/file_edit.h"
#include "scan/scanned_hashes.h"

namespace vorkel {

struct PathComponentOrder {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Files in path-component order, the order of file discovery. Two path texts with the same
// components name one file, so their edits land in one list and are checked for overlap
// together rather than applied over each other's offsets.
using EditsByFile = std::map<std::string, std::vector<Edit>, PathComponentOrder>;

// apply_file_edits for each file in map order, with the file's text checked against the hash
// `scanned` holds for its path (a path without one is checked only for its ranges); returns
// the number of edits written. The first failure is returned unchanged: files before it stay
// rewritten, files after it are untouched.
Result<uint64_t> apply_edits_by_file(EditsByFile& edits, const ScannedHashes& scanned = {});

}  // namespace vorkel
