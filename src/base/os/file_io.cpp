#include "base/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

#include "base/os/file_lock.h"
#include "base/os/os_calls.h"
#include "base/os/os_error.h"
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

// Appends everything `fd` holds from its position on to `data`. Stops with EFBIG as soon as
// `data` holds `limit` bytes, so that no more is ever read. Returns 0 or the error number.
int read_to_end(int fd, uint64_t limit, std::string& data) {
  // On the heap: the main thread reads files too, and its stack may be small.
  constexpr size_t kPieceBytes = 65536;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPieceBytes);
  for (;;) {
    size_t room = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, limit - data.size()));
    if (room == 0) return EFBIG;
    ssize_t n = ::read(fd, buffer.get(), room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    data.append(buffer.get(), static_cast<size_t>(n));
  }
}

struct OpenedFile {
  int fd;
  struct stat info;
};

// Opens `path` and makes sure that what it opened is a regular file. `flags` hold
// O_NONBLOCK, so that a FIFO or a device is refused before anything waits on it.
Result<OpenedFile> open_regular(const std::string& path, int flags, mode_t mode = 0) {
  OpenedFile file{::open(path.c_str(), flags, mode), {}};
  if (file.fd < 0) return fail(os_error_text(errno));
  if (::fstat(file.fd, &file.info) != 0) return close_after_failure(file.fd);
  if (!S_ISREG(file.info.st_mode)) {
    ::close(file.fd);
    return fail("not a regular file");
  }
  return file;
}

// Reads from `fd` to its end; the error is the OS error text.
Result<std::string> read_from(int fd, uint64_t limit, size_t expected_size) {
  std::string data;
  data.reserve(expected_size);
  if (int error = read_to_end(fd, limit, data)) return fail(os_error_text(error));
  return data;
}

Result<std::string> read_and_close(int fd, uint64_t limit, size_t expected_size) {
  Result<std::string> data = read_from(fd, limit, expected_size);
  ::close(fd);
  return data;
}

Result<std::string> checked_utf8(Result<std::string> data) {
  if (data.ok() && !is_valid_utf8(*data)) return fail("stream did not contain valid UTF-8");
  return data;
}

}  // namespace

Result<std::string> read_regular_text_file(const std::string& path, uint64_t max_bytes) {
  Result<OpenedFile> file = open_regular(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (!file.ok()) return std::move(file).take_error();
  const int fd = file->fd;
  uint64_t size = static_cast<uint64_t>(file->info.st_size);
  if (size >= max_bytes) {
    ::close(fd);
    return fail(os_error_text(EFBIG));
  }
  return checked_utf8(read_and_close(fd, max_bytes, static_cast<size_t>(size)));
}

Result<std::string> read_open_text_file(int fd, size_t expected_size) {
  return checked_utf8(read_from(fd, std::numeric_limits<uint64_t>::max(), expected_size));
}

Result<OutputFile> OutputFile::open(const std::string& path) {
  LockedOpen file;
  int error = open_locked(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666,
                          ForeignFile::Replace, kLockPatience, file);
  if (error != 0) return fail(open_locked_error_text(error));
  if (!S_ISREG(file.info.st_mode)) return fail("not a regular file");
  if (::ftruncate(file.fd.get(), 0) != 0) return fail(os_error_text(errno));
  return OutputFile(std::move(file.fd));
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = os_calls().write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

Status OutputFile::write(std::string_view bytes) {
  if (int error = write_all(fd_.get(), bytes)) return fail(os_error_text(error));
  return {};
}

Status OutputFile::sync() {
  if (::fsync(fd_.get()) != 0) return fail(os_error_text(errno));
  return {};
}

Status OutputFile::close() {
  if (int error = fd_.close()) return fail(os_error_text(error));
  return {};
}

Result<std::string> read_text_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  return checked_utf8(read_and_close(fd, std::numeric_limits<uint64_t>::max(), 0));
}

}  // namespace vorkel
