#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/os/file_descriptor.h"
#include "base/result.h"

namespace vorkel {

// Reads a whole file as UTF-8 text. The error is the bare reason, for the caller to wrap
// as "could not read {}: {}": the OS error text, or "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::string& path);

// As read_text_file, for files that the system itself names inside scanned trees, where
// anything may sit: only a regular file (a symbolic link to one is followed) of fewer than
// `max_bytes` bytes is read. Opening never waits, so a FIFO is refused as promptly as a
// device or a directory ("not a regular file"); a file of `max_bytes` or more, also one that
// grows to that size while it is read, is refused with EFBIG's text after reading no more
// than `max_bytes` bytes.
Result<std::string> read_regular_text_file(const std::string& path, uint64_t max_bytes);

// As read_text_file, for a file the caller has open: reads `fd` from its position to its
// end and leaves it open (a lock held on it stays). `expected_size` only sizes the buffer.
Result<std::string> read_open_text_file(int fd, size_t expected_size);

// Writes all of `data` to `fd`, going on after short writes and interruptions. Returns 0 or
// the error number.
int write_all(int fd, std::string_view data);

// A file written piece by piece, for a text too large to hold whole, created (0666 less the
// umask) when it does not exist; errors are the OS error text. A file not closed by `close`
// (after a failure) is closed when the object goes.
class OutputFile {
 public:
  // For a name that several processes write in turn, each replacing another file by it:
  // opening waits for an exclusive lock on the file, held until it is closed, and the file
  // is cut to nothing only once the path is known to still name it. So a writer never
  // writes a file that another one is writing, nor one that another has renamed away
  // meanwhile (open_locked). The wait is bounded (10 seconds, then EWOULDBLOCK's text): a
  // lock that is never let go costs this write only; where the file system offers no lock,
  // none is taken. Only a regular file is written, never through a symbolic link ("not a
  // regular file", ELOOP's text), and never a file that has another name or another owner:
  // that name is removed and a new file is made in its place.
  static Result<OutputFile> open(const std::string& path);

  Status write(std::string_view bytes);
  // Waits until what was written is on the disk.
  Status sync();
  // Some file systems report a failed write only here.
  Status close();

 private:
  explicit OutputFile(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

}  // namespace vorkel
