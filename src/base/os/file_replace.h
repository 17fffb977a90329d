#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/os/file_lock.h"
#include "base/result.h"

namespace vorkel {

// A file opened by open_to_replace.
struct FileToReplace {
  LockedOpen opened;
  int write_error = 0;  // why it could not be opened for writing; 0 when it was
};

// Opens what `path` names (links followed) to replace its content: for reading and writing,
// then locked as open_locked does, waiting at most `patience` (NFS takes an exclusive lock
// only on a descriptor open for writing). A file that opening for writing refuses (one the
// user may not write, EACCES; an immutable one, EPERM; a read-only mount, EROFS; a program
// that runs, ETXTBSY; a directory, EISDIR) is opened for reading alone, unlocked, and keeps
// that error as `write_error`: the caller may read it and refuse it for what it holds, as for
// any other file, before it refuses to write it. Nothing will be written to it, so it needs no
// lock (one on a descriptor open for reading alone fails on NFS). Returns 0 or an error of
// open_locked (EWOULDBLOCK: another process held the lock all that time).
int open_to_replace(const std::string& path, std::chrono::milliseconds patience,
                    FileToReplace& file);

// What became of a replacement that did not fail.
enum class Replacement {
  Done,
  // The path no longer named the file when it was about to be renamed over: nothing was
  // written.
  PathMoved,
};

// Replaces the whole content of the regular file open as `fd`, for reading and writing, and
// named by `path`, and keeps everything else about it: its permission bits (set-id bits
// included), owner, group, the extended attributes that the user can read (POSIX ACLs among
// them) and hard links. Through a symbolic link the link's final target is replaced and the
// link stays. Whether the user may write the file at all was settled by the open; the path is
// never opened again, so nothing put in the file's place meanwhile (a FIFO) is waited on or
// written.
//
// Where that keeps the file what it is, a reader sees either the old or the new content,
// never a part, also after a crash: the data goes to a temporary file of a short name of its
// own (".vorkel-" 8 hex digits ".tmp") in the directory of the path's final target, which
// takes the file's owner, group, extended attributes and permission bits, is synced and is
// renamed over that target, once the target is seen to still be the file open as `fd`
// (Replacement::PathMoved, with nothing written, when it is not). The file is written in
// place, through `fd`, instead for these reasons alone, where a rename would change what it
// is:
//   - it has more than one hard link (the other names would keep the old content);
//   - its owner or group cannot be given to the temporary file (only the superuser gives a
//     file away, and a user only to a group of their own);
//   - the directory takes no new file from this user although the file may be written (no
//     write permission, an immutable directory, a read-only mount: EACCES, EPERM or EROFS on
//     creating the temporary file);
//   - one of its extended attributes may not be read or given to the temporary file, or is
//     of a kind not supported there (EPERM, EACCES, ENOTSUP: a security label that the user
//     may not set).
// Any other failure to create or fill the temporary file (too many open files, no room for
// a new entry or for an attribute, a full disk, a quota, the file size limit, an I/O error)
// is an error, and the file is not touched.
//
// In place, the bytes of a longer content that lie past the old end are written first, at
// their final offsets, with room reserved before where the file system can, and synced; when
// that fails, the file is cut back to its old length, so that a full disk, a quota or the
// file size limit fails with the old content whole and no room kept. Only then is the old
// content overwritten, the file cut to the new length and synced: a failure or a crash from
// there on can leave the file part rewritten.
//
// SIGINT, SIGTERM and SIGHUP are held back throughout (SignalsHeldBack): they end the process
// once the file is whole again. On failure, and on any other way out (an exception such as
// std::bad_alloc), no temporary file is left; the error is the bare OS error text, for the
// caller to wrap as "could not write {}: {}".
Result<Replacement> replace_file_contents(const std::string& path, int fd, std::string_view data);

}  // namespace vorkel
