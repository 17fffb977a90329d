#pragma once

#include <map>
#include <string>

namespace vorkel {

// The content hash of the text that a run matched in each file with findings, by the
// `listed()` path those findings carry (raw bytes, so files that show alike stay apart). A
// rewrite compares it with what the file holds when it is written, so that edits never land
// on a text they were not computed for.
using ScannedHashes = std::map<std::string, std::string>;

}  // namespace vorkel
