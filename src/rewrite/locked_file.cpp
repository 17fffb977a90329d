#include "rewrite/locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os/file_io.h"
#include "base/os/file_lock.h"
#include "base/os/os_error.h"

namespace vorkel {
namespace {

// Each retry follows a replacement by someone else, and a run of the tool replaces a file at
// most once: more tries than anyone runs at once on one file.
constexpr int kTries = 16;

}  // namespace

Result<LockedFile> LockedFile::open_and_read(const std::string& path) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    LockedFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), std::nullopt);
    if (file.fd_ < 0) return fail(os_error_text(errno));
    struct stat opened;
    if (::fstat(file.fd_, &opened) != 0) return fail(os_error_text(errno));
    if (!S_ISREG(opened.st_mode)) return LockedFile(-1, std::nullopt);
    if (int error = lock_exclusive(file.fd_)) return fail(os_error_text(error));
    // The run that held the lock may have renamed a new file over the path; that one holds
    // the text now.
    struct stat named;
    if (::stat(path.c_str(), &named) != 0 || !same_file(named, opened)) {
      continue;
    }
    Result<std::string> text = read_open_text_file(file.fd_, static_cast<size_t>(opened.st_size));
    if (!text.ok()) return std::move(text).take_error();
    file.text_ = std::move(*text);
    return file;
  }
  return fail("it was replaced each time it was locked");
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), text_(std::move(other.text_)) {}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorkel
