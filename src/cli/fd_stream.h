#pragma once

// An output stream over a file descriptor that remembers why writing failed, so the driver
// can tell a reader that went away (EPIPE) from a real write failure.

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>

namespace vorkel {

// Output goes to the descriptor when the buffer fills up and on flush. What is still buffered
// when the stream goes away is dropped: the driver flushes when a command has finished, so an
// unfinished one (an allocation failure unwinding the run) leaves no half-written report.
class FdBuffer : public std::streambuf {
 public:
  // The buffer is on the heap: the driver's frame must stay small enough for a tiny main
  // thread stack.
  explicit FdBuffer(int fd);
  FdBuffer(const FdBuffer&) = delete;
  FdBuffer& operator=(const FdBuffer&) = delete;

  // The errno of the first failed write, 0 while every write succeeded. After a failure
  // further output is dropped.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool drain();
  bool write_all(const char* data, size_t size);

  static constexpr size_t kBufferSize = size_t{1} << 16;

  int fd_;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
};

class FdOutputStream : public std::ostream {
 public:
  explicit FdOutputStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

  int write_error() const { return buffer_.error(); }

 private:
  FdBuffer buffer_;
};

}  // namespace vorkel
