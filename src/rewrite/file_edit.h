#pragma once

// Applying byte-range edits to one Python source file: the only place where a source file is
// written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorkel {

// One replacement of the bytes start..end-1 of the file's text as it was scanned.
struct Edit {
  std::string replacement;
  uint64_t start = 0;
  uint64_t end = 0;
};

// Sorts `edits` by start (stable, in place), refuses overlapping ones before reading the file,
// reads it again under the lock of LockedFile, which it holds through the write, and refuses
// it when it is not a regular file or its content hash is not `scanned_hash` (when given: the
// hash of the text the edits were computed for), applies the edits (insertions at one offset
// in their order, before a replacement that starts there), and writes the result only when it
// still parses as Python. Returns the number of edits; an empty list touches nothing. `path`
// is the raw bytes of the file's listed path; messages show it as text. Failures:
//   "{} has overlapping changes at bytes {}..{} and {}..{}"
//   "could not lock {}: another process holds it" (after 10 seconds)
//   "could not read {}: {}"
//   "{} has changed since it was scanned: its content is not the text that was scanned"
//     (also when the path names a FIFO, a device or a directory now, or names another file
//     when the new text is about to be renamed over it)
//   "{} has changed since it was scanned: bytes {}..{} are not a range of its text"
//   the parser's creation message, the syntax message of the new text
//   "could not write {}: {}" (replace_file_contents; "could not write {}: Permission denied
//   (os error 13)" for a file its user may not write)
// and on each of them the file keeps its old content.
Result<size_t> apply_file_edits(const std::string& path, std::vector<Edit>& edits,
                                const std::string* scanned_hash = nullptr);

}  // namespace vorkel
