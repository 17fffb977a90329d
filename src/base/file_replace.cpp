#include "base/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "base/os_error.h"

namespace vorkel {
namespace {

// Writes all of `data`, going on after short writes and interruptions. Returns 0 or errno.
int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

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

}  // namespace

Status replace_file_contents(const std::string& path, std::string_view data) {
  // Replace what the link points at, not the link.
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  } else if (errno != ENOENT) {
    return fail(os_error_text(errno));
  }

  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return fail(os_error_text(errno));

  std::string temp_path;
  // A new file gets 0666 less the umask from open itself; an existing file's bits are copied
  // below, since the umask could narrow them at creation.
  int fd = create_temporary(target, exists ? 0600 : 0666, temp_path);
  if (fd < 0) return fail(os_error_text(errno));

  int error = 0;
  if (exists) {
    // Only the superuser may give a file away; otherwise the file stays the writer's, as with
    // any editor that saves by rename, so a refusal is no failure.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      }
    }
    // After fchown, which clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (error == 0) error = write_all(fd, data);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return fail(os_error_text(error));
  }

  // Make the rename itself durable; the new content is in place either way.
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace vorkel
