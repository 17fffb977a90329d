#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// Replaces a file's whole content and keeps everything else about it: its permission bits
// (set-id bits included), owner, group, extended attributes (POSIX ACLs among them) and hard
// links.
//
// The file is first opened for writing, as a direct write would open it, so that a file the
// user may not write is refused with that error ("Permission denied (os error 13)"; the
// superuser may write a read-only file). Then, where that keeps the file what it is, a reader
// sees either the old or the new content, never a part, also after a crash: the data goes to
// a temporary file of a short name of its own (".vorkel-" 8 hex digits ".tmp") in the same
// directory, which takes the file's owner, group, extended attributes and permission bits, is
// synced and renamed over the file. The file is written in place instead for these reasons
// alone, where a rename would change what it is:
//   - it has more than one hard link (the other names would keep the old content);
//   - its owner or group cannot be given to the temporary file (only the superuser gives a
//     file away, and a user only to a group of their own);
//   - the directory takes no new file from this user although the file may be written (no
//     write permission, an immutable directory, a read-only mount: EACCES, EPERM or EROFS on
//     creating the temporary file);
//   - one of its extended attributes cannot be read or given to the temporary file (a
//     security label that the user may not set).
// Any other failure to create or fill the temporary file (too many open files, no room for
// a new entry, a full disk, the file size limit) is an error, and the file is not touched.
//
// In place, the bytes of a longer content that lie past the old end are written first, at
// their final offsets, with room reserved before where the file system can, and synced; when
// that fails, the file is cut back to its old length, so that a full disk, a quota or the
// file size limit fails with the old content whole and no room kept. Only then is the old
// content overwritten, the file cut to the new length and synced: a failure or a crash from
// there on can leave the file part rewritten.
//
// Through a symbolic link the link's final target is replaced and the link stays. A file that
// does not exist yet is created with the usual mode (0666 less the umask). On failure no
// temporary file is left and the error is the bare OS error text, for the caller to wrap as
// "could not write {}: {}".
Status replace_file_contents(const std::string& path, std::string_view data);

}  // namespace vorkel
