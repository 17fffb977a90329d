#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// Replaces a file's whole content and keeps everything else about it.
//
// The file is first opened for writing, as a direct write would open it, so that a file the
// user may not write is refused with that error ("Permission denied (os error 13)"; the
// superuser may write a read-only file). Then, where that keeps the file what it is, a reader
// sees either the old or the new content, never a part, also after a crash: the data goes to a
// temporary file in the same directory that takes the file's permission bits (set-id bits
// included), owner and group, is synced and renamed over the file. Where a rename would change
// what the file is, the file is written in place (written, cut to the new length, synced)
// instead: when it has more than one hard link (the other names would keep the old content),
// when its owner or group cannot be given to the temporary file, and when the directory cannot
// take the temporary file. Room for a longer content is reserved before the first byte changes
// where the file system allows, so that a full disk fails with the old content whole; a write
// that fails after that can leave the file in part rewritten.
//
// Through a symbolic link the link's final target is replaced and the link stays. A file that
// does not exist yet is created with the usual mode (0666 less the umask). On failure no
// temporary file is left and the error is the bare OS error text, for the caller to wrap as
// "could not write {}: {}".
Status replace_file_contents(const std::string& path, std::string_view data);

}  // namespace vorkel
