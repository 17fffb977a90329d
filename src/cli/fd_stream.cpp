/*
 * Wraps a file descriptor in a stream buffer that sends bytes out through one 64 KiB heap buffer
 * and records the errno of the first failed write. Small pieces are copied into the buffer, and a
 * full buffer or a sync drains it. A piece larger than the room left drains the buffer and is then
 * written directly, so bytes stay in order. Once `error_` is set, every later write is skipped.
 */
#include "cli/fd_stream.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "base/os/file_io.h"

namespace vorkel {

FdBuffer::FdBuffer(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
  setp(buffer_.get(), buffer_.get() + kBufferSize);
}

// Refuses to write once an error is recorded, so the first errno is the one kept.
bool FdBuffer::write_all(const char* data, size_t size) {
  if (error_ != 0) return false;
  error_ = vorkel::write_all(fd_, std::string_view(data, size));
  return error_ == 0;
}

bool FdBuffer::drain() {
  bool ok = write_all(pbase(), static_cast<size_t>(pptr() - pbase()));
  // Resets the put area even after a failed write, so the buffered bytes are discarded rather than
  // retried.
  setp(buffer_.get(), buffer_.get() + kBufferSize);
  return ok;
}

FdBuffer::int_type FdBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  // An end-of-file argument only asks for a drain, so no character is stored.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize FdBuffer::xsputn(const char* data, std::streamsize size) {
  if (error_ != 0) return 0;
  const auto room = static_cast<std::streamsize>(epptr() - pptr());
  // With 65000 bytes buffered, a 1000-byte piece finds 536 bytes of room, so it takes the path
  // below.
  if (size <= room) {
    std::memcpy(pptr(), data, static_cast<size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  // Larger than the room left: flush what is buffered and write the rest straight through.
  if (!drain() || !write_all(data, static_cast<size_t>(size))) return 0;
  return size;
}

int FdBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace vorkel
