#pragma once

// The edits of a whole rewrite, grouped by file, and their application file by file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "findings/scanned_hashes.h"
#include "rewrite/file_edit.h"

namespace vorkel {

struct PathComponentOrder {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Files by their listed paths (raw bytes) in path-component order, the order of file
// discovery. Two paths with the same components name one file, so their edits land in one
// list and are checked for overlap together rather than applied over each other's offsets.
using EditsByFile = std::map<std::string, std::vector<Edit>, PathComponentOrder>;

// Rewrites each file once, in map order, and returns the number of edits written. Paths that
// reach one file (the same device and inode, links followed: a link to it or to its directory,
// a second hard link) are taken together before anything is written: the file is rewritten
// under the first of them, which the messages name, with one list of their edits in which an
// edit already given under an earlier path (same range, same replacement) is not repeated, so
// it is written and counted once. Different edits that overlap fail as within one path, and
// paths whose scans saw different texts fail with
//   "{} has changed since it was scanned: it was scanned with another text as {}".
// Messages show the paths as text (bytes that are not UTF-8 as U+FFFD).
// Each file's text is checked against `scanned` (the hash of the first path that has one; a
// path without is checked only for its ranges). The lists are taken over. The first failure
// is returned unchanged: files before it stay rewritten, files after it are untouched.
Result<uint64_t> apply_edits_by_file(EditsByFile& edits, const ScannedHashes& scanned);

}  // namespace vorkel
