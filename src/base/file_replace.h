#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// Replaces a file's whole content so that a reader sees either the old or the new content,
// never a part: the data goes to a temporary file in the same directory, which takes the old
// file's permission bits (and owner, where allowed), is synced and renamed over the file.
// Through a symbolic link the link's final target is replaced and the link stays. A file that
// does not exist yet is created with the usual mode (0666 less the umask). On failure the
// temporary file is removed and the error is the bare OS error text, for the caller to wrap
// as "could not write {}: {}".
Status replace_file_contents(const std::string& path, std::string_view data);

}  // namespace vorkel
