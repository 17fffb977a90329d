#include "base/os/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/content_hash.h"
#include "base/os/file_attributes.h"
#include "base/os/file_io.h"
#include "base/os/file_system.h"
#include "base/os/os_error.h"
#include "base/os/platform.h"
#include "base/path_components.h"

namespace vorkel {
namespace {

// Returned in place of an error number where a temporary file cannot take the file's place
// without changing what the file is: the file is then written in place.
constexpr int kWriteInPlace = -1;

// A name for the temporary file, short enough to fit in any directory whatever the file's
// own name is. It need not be secret, only unlikely to be taken: created with O_EXCL, a name
// that is taken (by a file or a planted link) costs another attempt, never a write
// elsewhere. The clock, the process and the attempt keep concurrent runs apart; nothing here
// can throw.
std::string temporary_name(int attempt) {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::string seed = std::to_string(::getpid()) + " " + std::to_string(now.tv_sec) + " " +
                     std::to_string(now.tv_nsec) + " " + std::to_string(attempt);
  return ".vorkel-" + content_hash(seed).substr(0, 8) + ".tmp";
}

// Creates a new, empty temporary file in the directory open as `dir_fd`. Returns its
// descriptor, or -1 with errno set.
int create_temporary(int dir_fd, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(attempt);
    int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Whether the temporary file could not be created because the directory takes no new file
// from this user, while the file in it may be written: no write permission on the directory
// (EACCES), a directory that is immutable or closed by a security module (EPERM), a
// directory on a read-only mount beside a file mounted writable on its own (EROFS). Other
// failures (too many open files, no room or no inode for a new entry, a quota, an I/O error)
// are troubles of this run, not what the directory is: they are reported, not traded for a
// write that a crash could leave half done.
bool directory_takes_no_new_file(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// Gives the temporary file `fd` the owner and group of the old file. Returns 0, the error
// number, or kWriteInPlace where they cannot be given.
int give_owner(int fd, const struct stat& old) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return errno;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return 0;
  uid_t uid = made.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
  gid_t gid = made.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
  if (::fchown(fd, uid, gid) == 0) return 0;
  // Only the superuser may give a file away, and a user only to a group of their own
  // (EPERM); an owner without an id in this user namespace cannot be given at all (EINVAL).
  return errno == EPERM || errno == EINVAL ? kWriteInPlace : errno;
}

// Writes `data` to the temporary file `fd` and, when there is an old file (open as
// `old_fd`), gives it that file's owner, group, extended attributes and mode; then syncs it.
// Returns 0, the error number, or kWriteInPlace.
int fill_temporary(int fd, int old_fd, const struct stat* old, std::string_view data) {
  if (old) {
    if (int error = give_owner(fd, *old); error != 0) return error;
  }
  if (int error = write_all(fd, data); error != 0) return error;
  if (old) {
    // After the write, which drops a file capability. An attribute that cannot be copied
    // would be lost by the rename.
    if (copy_extended_attributes(old_fd, fd) != 0) return kWriteInPlace;
    // After fchown and the write, which clear the set-id bits, and after the access ACL,
    // which sets the group bits from its mask (this sets the mask back from them).
    if (::fchmod(fd, old->st_mode & 07777) != 0) return errno;
  }
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Makes a rename in the directory open as `dir_fd` durable; the new content is in place
// either way. A descriptor opened for look-ups only cannot be synced, so the directory is
// opened again.
void sync_directory(int dir_fd) {
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

// Replaces `target` by a temporary file holding `data`, created in the same directory and
// renamed over it; `old` is the existing file, open as `old_fd`, or null. Returns 0, the error
// number, or kWriteInPlace (only when there is an old file); on failure the temporary file is
// removed.
int replace_by_rename(const std::string& target, int old_fd, const struct stat* old,
                      std::string_view data) {
  std::string directory = parent_path(target);
  // The temporary file's name and the file's own are used inside the directory, so that
  // neither need fit into a whole path beside the other.
  int dir_fd = open_directory_for_lookup(directory.empty() ? "." : directory);
  if (dir_fd < 0) return errno;
  std::string temp;
  // A new file gets 0666 less the umask from open itself; an existing file's bits are set
  // later, since the umask could narrow them here.
  int fd = create_temporary(dir_fd, old ? 0600 : 0666, temp);
  int error = 0;
  if (fd < 0) {
    error = errno;
    if (old && directory_takes_no_new_file(error)) error = kWriteInPlace;
  } else {
    error = fill_temporary(fd, old_fd, old, data);
    // Closing tells of a failed write on some file systems.
    if (::close(fd) != 0 && error == 0) error = errno;
    std::string name(file_name(target));
    if (error == 0 && ::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0)
      error = errno;
    if (error == 0) sync_directory(dir_fd);
    else ::unlinkat(dir_fd, temp.c_str(), 0);
  }
  ::close(dir_fd);
  return error;
}

// Whether a content of `size` bytes reaches past the file size limit: written in place, it
// would fail part-way through the old content, also where the file is that long already.
bool over_size_limit(size_t size) {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         size > limit.rlim_cur;
}

// Makes the file open as `fd`, `old_size` bytes long, hold the bytes `tail` after them, at
// their final offsets, before a byte of its old content changes. On failure the file is cut
// back to `old_size`, which also frees what was reserved past its end: the old content is
// whole and takes no more room than before. Returns 0 or the error number.
int extend_before_overwriting(int fd, off_t old_size, std::string_view tail) {
  // Reserved where the file system can, so that a full disk or quota fails before a byte is
  // written; elsewhere the write of the tail is the reservation.
  int error = reserve_file_space(fd, old_size + static_cast<off_t>(tail.size()));
  if (error == 0 && ::lseek(fd, old_size, SEEK_SET) < 0) error = errno;
  if (error == 0) error = write_all(fd, tail);
  // A file system that takes writes and finds room only on the way to the disk (NFS)
  // reports a full disk here.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error != 0) (void)::ftruncate(fd, old_size);
  return error;
}

// Overwrites the file open as `fd` with `data` and cuts it to that length. Returns 0 or the
// error number.
int replace_in_place(int fd, const struct stat& old, std::string_view data) {
  if (over_size_limit(data.size())) return EFBIG;
  size_t kept = std::min(data.size(), static_cast<size_t>(old.st_size));
  int error = 0;
  if (data.size() > kept) error = extend_before_overwriting(fd, old.st_size, data.substr(kept));
  if (error == 0 && ::lseek(fd, 0, SEEK_SET) < 0) error = errno;
  if (error == 0) error = write_all(fd, data.substr(0, kept));
  if (error == 0 && kept < static_cast<size_t>(old.st_size) &&
      ::ftruncate(fd, static_cast<off_t>(kept)) != 0) {
    error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // A write clears the set-id bits unless the writer is privileged; their owner may put them
  // back, as the rename would have kept them. For anyone else they stay cleared, as after any
  // direct write.
  if (error == 0 && (old.st_mode & (S_ISUID | S_ISGID)) != 0)
    (void)::fchmod(fd, old.st_mode & 07777);
  return error;
}

}  // namespace

Status replace_file_contents(const std::string& path, std::string_view data) {
  // Replace what the link points at, not the link.
  std::string target = path;
  if (int error = real_path(path, target); error != 0 && error != ENOENT)
    return fail(os_error_text(error));

  // Opened as a direct write opens it, so the same files are refused with the same error.
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) return fail(os_error_text(errno));
  int error = 0;
  if (fd < 0) {
    error = replace_by_rename(target, -1, nullptr, data);
  } else {
    struct stat old;
    if (::fstat(fd, &old) != 0) {
      error = errno;
    } else {
      // A rename would leave the other hard links with the old content.
      error = old.st_nlink > 1 ? kWriteInPlace : replace_by_rename(target, fd, &old, data);
      if (error == kWriteInPlace) error = replace_in_place(fd, old, data);
    }
    // Closing tells of a failed write on some file systems.
    if (::close(fd) != 0 && error == 0) error = errno;
  }
  if (error != 0) return fail(os_error_text(error));
  return {};
}

}  // namespace vorkel
