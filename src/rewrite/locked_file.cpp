#include "rewrite/locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "base/os/file_io.h"
#include "base/os/file_lock.h"
#include "base/os/os_error.h"

namespace vorkel {
namespace {

// What opening a file for writing refuses where opening it for reading may not: a file the
// user may not write (EACCES; EPERM for an immutable one), a read-only mount (EROFS), a
// program that is running (ETXTBSY), a directory (EISDIR).
bool refused_for_writing(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY ||
         error == EISDIR;
}

// Opens `path` for reading alone, unlocked. Returns 0 or the error number.
int open_for_reading(const std::string& path, LockedOpen& file) {
  file.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.fd.valid() || ::fstat(file.fd.get(), &file.info) != 0) return errno;
  return 0;
}

}  // namespace

Result<LockedFile> LockedFile::open_and_read(const std::string& path, const std::string& shown) {
  LockedOpen opened;
  int error = open_locked(path, O_RDWR | O_NONBLOCK | O_CLOEXEC, 0, ForeignFile::Take, opened);
  int write_error = 0;
  if (refused_for_writing(error)) {
    // Read all the same, so that it is refused for what it holds as any other file would be,
    // and only then for its permissions. Nothing will be written to it, so no lock is taken
    // (one on a descriptor open for reading alone fails on NFS).
    write_error = error;
    error = open_for_reading(path, opened);
  }
  if (error == EWOULDBLOCK) return fail("could not lock " + shown + ": another process holds it");
  if (error != 0) return fail("could not read " + shown + ": " + open_locked_error_text(error));
  if (!S_ISREG(opened.info.st_mode)) return LockedFile(path, FileDescriptor(), 0);

  LockedFile file(path, std::move(opened.fd), write_error);
  Result<std::string> text =
      read_open_text_file(file.fd_.get(), static_cast<size_t>(opened.info.st_size));
  if (!text.ok()) return fail("could not read " + shown + ": " + text.error());
  file.text_ = std::move(*text);
  return file;
}

Result<Replacement> LockedFile::replace(std::string_view data) {
  if (write_error_ != 0) return fail(os_error_text(write_error_));
  return replace_file_contents(path_, fd_.get(), data);
}

}  // namespace vorkel
