/*
 * Opens a path under a lock and reads its text for a later replace(). A path that is not a regular
 * file gives a LockedFile with no descriptor and no text.
 */
#include "rewrite/locked_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "base/os/file_io.h"
#include "base/os/file_lock.h"
#include "base/os/os_error.h"

namespace vorkel {

Result<LockedFile> LockedFile::open_and_read(const std::string& path, const std::string& shown,
                                             std::chrono::milliseconds patience) {
  FileToReplace opened;
  int error = open_to_replace(path, patience, opened);
  // EWOULDBLOCK gets the lock message; any other nonzero error is reported as a read failure.
  if (error == EWOULDBLOCK) return fail("could not lock " + shown + ": another process holds it");
  if (error != 0) return fail("could not read " + shown + ": " + open_locked_error_text(error));
  const struct stat& info = opened.opened.info;
  if (!S_ISREG(info.st_mode)) return LockedFile(path, FileDescriptor(), 0);

  // The write error is kept rather than failed on, so an unwritable file is still read; replace()
  // reports it.
  LockedFile file(path, std::move(opened.opened.fd), opened.write_error);
  Result<std::string> text = read_open_text_file(file.fd_.get(), static_cast<size_t>(info.st_size));
  if (!text.ok()) return fail("could not read " + shown + ": " + text.error());
  file.text_ = std::move(*text);
  return file;
}

Result<Replacement> LockedFile::replace(std::string_view data) {
  if (write_error_ != 0) return fail(os_error_text(write_error_));
  return replace_file_contents(path_, fd_.get(), data);
}

}  // namespace vorkel
