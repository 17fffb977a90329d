#pragma once

// A file about to be rewritten, held under a lock from its re-read to its write.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/os/file_descriptor.h"
#include "base/os/file_lock.h"
#include "base/os/file_replace.h"
#include "base/result.h"

namespace vorkel {

// A file open for reading and writing under an exclusive advisory lock (flock), held until
// the object goes. Every run of the tool takes it before it reads a file to rewrite and keeps
// it through the write, so a second run rewriting the same file waits, then reads the first
// run's text. Editors and other programs take no such lock.
class LockedFile {
 public:
  // Opens what `path` names (links followed) for reading and writing, without waiting, so
  // that a FIFO is never waited on; a path that names anything but a regular file gives no
  // text, and nothing is read or locked. Otherwise locks the file, waiting `patience` at most,
  // and reads it once the path still names the locked file (open_to_replace): a file that
  // another run replaced by a rename in the meantime is let go and the path opened again. A
  // file the user may not write is read all the same, unlocked, and refused when it is to be
  // written; where the file system offers no lock (NFS without its lock service) it is read
  // and written without one. `shown` is the path as messages show it. Failures:
  //   "could not lock {}: another process holds it" (once the patience is spent)
  //   "could not read {}: {}": the OS error text, "stream did not contain valid UTF-8", or
  //   "it was replaced each time it was locked"
  static Result<LockedFile> open_and_read(const std::string& path, const std::string& shown,
                                          std::chrono::milliseconds patience = kLockPatience);

  LockedFile(LockedFile&& other) noexcept = default;
  LockedFile& operator=(LockedFile&&) = delete;

  // Absent when the path named no regular file.
  const std::optional<std::string>& text() const { return text_; }

  // Replaces the file's content with `data` (replace_file_contents): in place through the
  // descriptor that was locked and read, or by a rename once the path is seen to still name
  // it. Only for a file that has a text. The error is the bare reason, for the caller to wrap
  // as "could not write {}: {}": the OS error text, for a file its user may not write the one
  // that opening it for writing gave ("Permission denied (os error 13)").
  Result<Replacement> replace(std::string_view data);

 private:
  LockedFile(std::string path, FileDescriptor fd, int write_error)
      : path_(std::move(path)), fd_(std::move(fd)), write_error_(write_error) {}

  std::string path_;
  FileDescriptor fd_;
  int write_error_ = 0;  // why the file could not be opened for writing; 0 when it was
  std::optional<std::string> text_;
};

}  // namespace vorkel
