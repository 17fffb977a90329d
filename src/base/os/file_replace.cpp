#include "base/os/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "base/content_hash.h"
#include "base/os/file_attributes.h"
#include "base/os/file_descriptor.h"
#include "base/os/file_io.h"
#include "base/os/file_lock.h"
#include "base/os/file_system.h"
#include "base/os/os_error.h"
#include "base/os/platform.h"
#include "base/os/signals_held_back.h"
#include "base/path_components.h"

namespace vorkel {
namespace {

// Returned in place of an error number where a temporary file cannot take the file's place
// without changing what the file is: the file is then written in place.
constexpr int kWriteInPlace = -1;

// Returned in place of an error number where the path no longer names the file.
constexpr int kPathMoved = -2;

// A name for the temporary file, short enough to fit in any directory whatever the file's
// own name is. It need not be secret, only unlikely to be taken: created with O_EXCL, a name
// that is taken (by a file or a planted link) costs another attempt, never a write
// elsewhere. The clock, the process and the attempt keep concurrent runs apart.
std::string temporary_name(int attempt) {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::string seed = std::to_string(::getpid()) + " " + std::to_string(now.tv_sec) + " " +
                     std::to_string(now.tv_nsec) + " " + std::to_string(attempt);
  return ".vorkel-" + content_hash(seed).substr(0, 8) + ".tmp";
}

// The temporary file, from its creation until it has taken the file's place: on every other
// way out (an error, an exception such as std::bad_alloc) it is closed and removed.
class TemporaryFile {
 public:
  // In the directory open as `dir_fd`, which outlives the object.
  explicit TemporaryFile(int dir_fd) : dir_fd_(dir_fd) {}
  ~TemporaryFile() {
    if (!name_.empty()) ::unlinkat(dir_fd_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a new, empty file. Returns 0 or the error number.
  int create(mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name(attempt);
      FileDescriptor fd(
          ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (fd.valid()) {
        name_ = std::move(name);
        fd_ = std::move(fd);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return fd_.get(); }

  // Returns 0 or the error number: some file systems report a failed write only here.
  int close() { return fd_.close(); }

  // Renames the file over `name` in the same directory, which it then is. Returns 0 or the
  // error number.
  int rename_over(const std::string& name) {
    if (::renameat(dir_fd_, name_.c_str(), dir_fd_, name.c_str()) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  int dir_fd_;
  std::string name_;  // empty while there is no file of its own
  FileDescriptor fd_;
};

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

// Whether an extended attribute failed to be copied for what it is: one that the user may not
// read or set (a security label), or of a kind the temporary file cannot hold. Copied or not,
// the rename would lose it. Other failures (no room for it, an I/O error) are troubles of this
// run: they are reported.
bool attribute_cannot_be_kept(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// Writes `data` to the temporary file `fd` and gives it the owner, group, extended
// attributes and mode of the old file `old`, open as `old_fd`; then syncs it. Returns 0, the
// error number, or kWriteInPlace.
int fill_temporary(int fd, int old_fd, const struct stat& old, std::string_view data) {
  if (int error = give_owner(fd, old); error != 0) return error;
  if (int error = write_all(fd, data); error != 0) return error;
  // After the write, which drops a file capability.
  if (int error = copy_extended_attributes(old_fd, fd); error != 0)
    return attribute_cannot_be_kept(error) ? kWriteInPlace : error;
  // After fchown and the write, which clear the set-id bits, and after the access ACL,
  // which sets the group bits from its mask (this sets the mask back from them).
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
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

// Replaces `target`, the final target of the file's path, by a temporary file holding
// `data`, created in the same directory and renamed over it once `target` is seen to still
// be the old file `old`, open as `old_fd`. Returns 0, the error number, kWriteInPlace or
// kPathMoved; on every way out but success the temporary file is removed.
int replace_by_rename(const std::string& target, int old_fd, const struct stat& old,
                      std::string_view data) {
  const std::string directory = parent_path(target);
  const std::string name(file_name(target));
  // The temporary file's name and the file's own are used inside the directory, so that
  // neither need fit into a whole path beside the other.
  FileDescriptor dir(open_directory_for_lookup(directory.empty() ? "." : directory));
  if (!dir.valid()) return errno;
  TemporaryFile temporary(dir.get());
  // Its bits are set later, since the umask could narrow them here.
  if (int error = temporary.create(0600); error != 0)
    return directory_takes_no_new_file(error) ? kWriteInPlace : error;
  if (int error = fill_temporary(temporary.fd(), old_fd, old, data); error != 0) return error;
  if (int error = temporary.close(); error != 0) return error;
  // Another file may have been renamed over the name since the file was opened: only the
  // file that was opened (and locked, and read) is replaced.
  struct stat named;
  if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? kPathMoved : errno;
  if (!same_file(named, old)) return kPathMoved;
  if (int error = temporary.rename_over(name); error != 0) return error;
  sync_directory(dir.get());
  return 0;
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

// What opening a file for writing refuses where opening it for reading may not.
bool refused_for_writing(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY ||
         error == EISDIR;
}

}  // namespace

int open_to_replace(const std::string& path, std::chrono::milliseconds patience,
                    FileToReplace& file) {
  int error = open_locked(path, O_RDWR | O_NONBLOCK | O_CLOEXEC, 0, ForeignFile::Take, patience,
                          file.opened);
  if (!refused_for_writing(error)) return error;
  file.write_error = error;
  LockedOpen& opened = file.opened;
  opened.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.fd.valid() || ::fstat(opened.fd.get(), &opened.info) != 0) return errno;
  return 0;
}

Result<Replacement> replace_file_contents(const std::string& path, int fd,
                                          std::string_view data) {
  // Until the file is whole again and no temporary file is left.
  SignalsHeldBack held;
  struct stat old;
  if (::fstat(fd, &old) != 0) return fail(os_error_text(errno));
  // Removed since it was opened.
  if (old.st_nlink == 0) return Replacement::PathMoved;
  int error = kWriteInPlace;
  // A rename would leave the other hard links with the old content.
  if (old.st_nlink == 1) {
    // Replace what the link points at, not the link.
    std::string target;
    error = real_path(path, target);
    if (error == ENOENT) error = kPathMoved;
    if (error == 0) error = replace_by_rename(target, fd, old, data);
  }
  if (error == kWriteInPlace) error = replace_in_place(fd, old, data);
  if (error == kPathMoved) return Replacement::PathMoved;
  if (error != 0) return fail(os_error_text(error));
  return Replacement::Done;
}

}  // namespace vorkel
