#pragma once

// The advisory locks (flock) that runs of the tool take on the files they replace, so that
// two runs never interleave on one file. Programs other than the tool take none.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>

#include "base/os/file_descriptor.h"

namespace vorkel {

// How long a lock is waited for. Another run of the tool holds a file's lock only while it
// writes the file out; a holder that never lets go (anyone who can read a file can lock it,
// and a stopped run keeps its locks) costs one failed write, not a run that never ends.
inline constexpr std::chrono::milliseconds kLockPatience = std::chrono::seconds(10);

// Takes an exclusive lock on `fd`, waiting at most `patience`. Returns 0, EWOULDBLOCK once
// the patience is spent, EINTR when a signal held back by SignalsHeldBack waits meanwhile,
// or the error number.
int lock_exclusive(int fd, std::chrono::milliseconds patience);

// Whether the error of lock_exclusive says that the file system offers no lock at all: NFS
// without its lock service (ENOLCK), file systems that have none (EOPNOTSUPP, ENOSYS).
bool lock_not_offered(int error);

// Whether a path still names the file that was opened: `named` is what the path names now,
// `opened` what the descriptor holds. A run that waited for a lock must check it, since the
// run before it may have renamed another file over the path meanwhile.
bool same_file(const struct stat& named, const struct stat& opened);

// What open_locked does with a regular file at the path that has another name too (a hard
// link) or another owner than the process.
enum class ForeignFile {
  Take,     // it is the file to lock all the same
  Replace,  // the path is the caller's to write: its name is removed and a new file made there
};

// Returned by open_locked when, each time it held the lock, the path named another file.
inline constexpr int kReplacedEachTime = -1;

// A file that open_locked opened.
struct LockedOpen {
  FileDescriptor fd;
  struct stat info = {};  // as fstat gave it when it was opened
  bool locked = false;    // false for what is not a regular file, and where there is no lock
};

// Opens `path` with `flags` and `mode` (O_NONBLOCK among the flags, so that opening never
// waits on a FIFO) and, when that is a regular file, locks it (lock_exclusive) and makes sure
// that the path still names the file it locked: through symbolic links (stat), or the name
// itself with O_NOFOLLOW (lstat). When the path names another file, or none, the process
// that held the lock renamed or removed it meanwhile: the file is let go and the path opened
// again. The lock is waited for `patience` in all. Where the file system offers no lock
// (lock_not_offered) the file is opened without one, as it would be with no other run about.
// Anything but a regular file is opened only, neither locked nor checked, for the caller to
// refuse. Returns 0, EWOULDBLOCK when another process held the lock all that time,
// kReplacedEachTime, or the error number of the first call that failed (opening, locking,
// looking at the path, removing a foreign name), which the caller reports as what it is.
int open_locked(const std::string& path, int flags, mode_t mode, ForeignFile foreign,
                std::chrono::milliseconds patience, LockedOpen& file);

// The bare reason for an error of open_locked, for the caller to wrap: the OS error text, or
// "it was replaced each time it was locked".
std::string open_locked_error_text(int error);

}  // namespace vorkel
