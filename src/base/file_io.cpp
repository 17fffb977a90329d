#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"
#include "base/text.h"

namespace vorkel {
namespace {

// Closes `fd` after a failed read or write and returns that failure (errno as the call
// left it, before close can change it).
Error close_after_failure(int fd) {
  int saved = errno;
  ::close(fd);
  return fail(os_error_text(saved));
}

}  // namespace

Result<std::string> read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_after_failure(fd);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Status write_file_bytes(const std::string& path, std::string_view bytes, bool follow_links) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_after_failure(fd);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Some file systems report a failed write only here.
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

Result<std::string> read_text_file(const std::string& path) {
  Result<std::string> data = read_file_bytes(path);
  if (data.ok() && !is_valid_utf8(*data)) return fail("stream did not contain valid UTF-8");
  return data;
}

}  // namespace vorkel
