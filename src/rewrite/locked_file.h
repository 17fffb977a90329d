#pragma once

// A file about to be rewritten, held under a lock from its re-read to its write.

#include <optional>
#include <string>
#include <utility>

#include "base/result.h"

namespace vorkel {

// A file open under an exclusive advisory lock (flock), held until the object goes. Every run
// of the tool takes it before it reads a file to rewrite and keeps it through the write, so a
// second run rewriting the same file waits, then reads the first run's text. Editors and other
// programs take no such lock.
class LockedFile {
 public:
  // Opens what `path` names (links followed) without waiting, so that a FIFO is never waited
  // on; a path that names anything but a regular file gives no text, and nothing is read or
  // locked. Otherwise locks the file and reads it once the path still names the locked file
  // (same device and inode): a file that another run replaced by a rename in the meantime is
  // let go and the path opened again, a bounded number of times. The error is the bare reason,
  // for the caller to wrap as "could not read {}: {}": the OS error text, "stream did not
  // contain valid UTF-8", or "it was replaced each time it was locked".
  static Result<LockedFile> open_and_read(const std::string& path);

  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&&) = delete;
  ~LockedFile();

  // Absent when the path named no regular file.
  const std::optional<std::string>& text() const { return text_; }

 private:
  LockedFile(int fd, std::optional<std::string> text) : fd_(fd), text_(std::move(text)) {}

  int fd_ = -1;
  std::optional<std::string> text_;
};

}  // namespace vorkel
