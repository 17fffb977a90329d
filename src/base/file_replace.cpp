#include "base/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "base/file_io.h"
#include "base/file_system.h"
#include "base/os_error.h"
#include "base/platform.h"

namespace vorkel {
namespace {

// Creates a new, empty temporary file beside `target`; returns its descriptor or -1.
int create_temporary(const std::string& target, mode_t mode, std::string& temp_path) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp_path = dir + "." + base + "." + suffix + ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The temporary file that is to take the place of `target`, with the owner and group of
// `old` when there is an old file. Returns its descriptor, or -1 with errno set when the
// directory cannot take it or it cannot be given the old file's owner and group; nothing is
// left behind then.
int prepare_temporary(const std::string& target, const struct stat* old, std::string& temp_path) {
  // A new file gets 0666 less the umask from open itself; an existing file's bits are copied
  // later, since the umask could narrow them at creation.
  int fd = create_temporary(target, old ? 0600 : 0666, temp_path);
  if (fd < 0 || !old) return fd;
  struct stat made;
  bool alike = ::fstat(fd, &made) == 0;
  if (alike && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
    // Only the superuser may give a file away, and a user only to a group of their own.
    uid_t uid = made.st_uid == old->st_uid ? static_cast<uid_t>(-1) : old->st_uid;
    gid_t gid = made.st_gid == old->st_gid ? static_cast<gid_t>(-1) : old->st_gid;
    alike = ::fchown(fd, uid, gid) == 0;
  }
  if (alike) return fd;
  int error = errno;
  ::close(fd);
  ::unlink(temp_path.c_str());
  errno = error;
  return -1;
}

// Makes a rename in the directory of `target` durable; the new content is in place either way.
void sync_directory(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
}

// Writes `data` to the prepared temporary file `fd`, gives it the permission bits of `old`
// when there is an old file, and renames it over `target`. Takes `fd` over. Returns 0 or
// errno; on failure the temporary file is removed.
int replace_by_rename(int fd, const std::string& temp_path, const std::string& target,
                      const struct stat* old, std::string_view data) {
  int error = write_all(fd, data);
  // After fchown and after the write, which both clear the set-id bits.
  if (error == 0 && old && ::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return error;
  }
  sync_directory(target);
  return 0;
}

// Whether a content of `size` bytes cannot be written at all: over the file size limit, or,
// growing the file, more than the disk or the quota holds. Answered before the first byte of
// the old content is overwritten. Returns 0 or errno.
int refuse_before_writing(int fd, const struct stat& old, size_t size) {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return EFBIG;
  }
  if (static_cast<off_t>(size) <= old.st_size) return 0;
  // Reserved beyond the end without changing the size, so the file reads as before. File
  // systems that cannot reserve are written all the same.
  int error = reserve_file_space(fd, static_cast<off_t>(size));
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? error : 0;
}

// Overwrites the file open as `fd` with `data` and cuts it to that length. Returns 0 or errno.
int replace_in_place(int fd, const struct stat& old, std::string_view data) {
  int error = refuse_before_writing(fd, old, data.size());
  if (error == 0) error = write_all(fd, data);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) error = errno;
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

  std::string temp_path;
  // Opened as a direct write opens it, so the same files are refused with the same error.
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return fail(os_error_text(errno));
    int temp = prepare_temporary(target, nullptr, temp_path);
    if (temp < 0) return fail(os_error_text(errno));
    int error = replace_by_rename(temp, temp_path, target, nullptr, data);
    if (error != 0) return fail(os_error_text(error));
    return {};
  }

  struct stat old;
  int error = 0;
  if (::fstat(fd, &old) != 0) {
    error = errno;
  } else {
    // A rename would leave the other hard links with the old content.
    int temp = old.st_nlink > 1 ? -1 : prepare_temporary(target, &old, temp_path);
    error = temp >= 0 ? replace_by_rename(temp, temp_path, target, &old, data)
                      : replace_in_place(fd, old, data);
  }
  // Closing tells of a failed write on some file systems.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(os_error_text(error));
  return {};
}

}  // namespace vorkel
