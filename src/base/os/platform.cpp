#include "base/os/platform.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorkel {
namespace {

// glibc's GNU strerror_r returns the text, which may be a static string instead of the buffer.
[[maybe_unused]] const char* strerror_r_text(const char* result, const char*) { return result; }

// The XSI strerror_r (macOS, other libcs) fills the buffer and returns 0 or an error number;
// for an unknown number it still writes its "Unknown error" text there.
[[maybe_unused]] const char* strerror_r_text(int, const char* buffer) { return buffer; }

}  // namespace

int open_pipe_close_on_exec(int fds[2]) {
  // Not atomic as pipe2 is, which not every system has: a child spawned by another thread in
  // between could inherit the ends. Children are only spawned from one thread at a time.
  if (::pipe(fds) != 0) return errno;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return error;
    }
  }
  return 0;
}

std::string error_description(int error_number) {
  char buffer[256] = "";
  return strerror_r_text(strerror_r(error_number, buffer, sizeof buffer), buffer);
}

int reserve_file_space(int fd, off_t size) {
#if defined(__linux__)
  int result;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
#else
  (void)fd;
  (void)size;
#endif
  return 0;
}

int open_directory_for_lookup(const std::string& path) {
#if defined(O_PATH)
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

// macOS takes an options argument more, and a position for resource forks.
#if defined(__APPLE__)
ssize_t list_attribute_names(int fd, char* names, size_t size) {
  return ::flistxattr(fd, names, size, 0);
}
ssize_t get_attribute(int fd, const char* name, char* value, size_t size) {
  return ::fgetxattr(fd, name, value, size, 0, 0);
}
int set_attribute(int fd, const char* name, const char* value, size_t size) {
  return ::fsetxattr(fd, name, value, size, 0, 0);
}
int remove_attribute(int fd, const char* name) { return ::fremovexattr(fd, name, 0); }
#else
ssize_t list_attribute_names(int fd, char* names, size_t size) {
  return ::flistxattr(fd, names, size);
}
ssize_t get_attribute(int fd, const char* name, char* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int set_attribute(int fd, const char* name, const char* value, size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
int remove_attribute(int fd, const char* name) { return ::fremovexattr(fd, name); }
#endif

}  // namespace vorkel
