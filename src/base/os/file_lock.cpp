#include "base/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/os/os_calls.h"
#include "base/os/os_error.h"
#include "base/os/signals_held_back.h"

namespace vorkel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How often the path is opened again after it was found to name another file once the lock
// was held. Each time some other writer got on with its own work; only a name replaced on
// purpose again and again exhausts this.
constexpr int kAttempts = 100;

milliseconds time_left(steady_clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::ceil<milliseconds>(deadline - steady_clock::now()));
}

}  // namespace

int lock_exclusive(int fd, milliseconds patience) {
  // Asked again and again with pauses that grow, since flock itself cannot be told how long
  // to wait; a holder that lets go is seen within a few milliseconds.
  const auto deadline = steady_clock::now() + patience;
  milliseconds pause(1);
  for (;;) {
    if (os_calls().flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (held_back_signal_pending()) return EINTR;
    milliseconds left = time_left(deadline);
    if (left.count() == 0) return EWOULDBLOCK;
    pause = std::min(pause, left);
    struct timespec wait = {0, static_cast<long>(pause.count()) * 1000000};
    ::nanosleep(&wait, nullptr);
    pause = std::min(pause * 2, milliseconds(50));
  }
}

bool lock_not_offered(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

bool same_file(const struct stat& named, const struct stat& opened) {
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

int open_locked(const std::string& path, int flags, mode_t mode, ForeignFile foreign,
                milliseconds patience, LockedOpen& file) {
  const auto deadline = steady_clock::now() + patience;
  const bool through_links = (flags & O_NOFOLLOW) == 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Closed on every way out but success, the error number read first.
    LockedOpen opened;
    opened.fd = FileDescriptor(::open(path.c_str(), flags, mode));
    if (!opened.fd.valid()) return errno;
    if (::fstat(opened.fd.get(), &opened.info) != 0) return errno;
    if (S_ISREG(opened.info.st_mode)) {
      int error = lock_exclusive(opened.fd.get(), time_left(deadline));
      if (error != 0 && !lock_not_offered(error)) return error;
      opened.locked = error == 0;
      // While this process waited, the one before it may have renamed the file away or
      // removed it, and another may have made a new one under the name: then start again
      // there.
      struct stat named;
      if ((through_links ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) != 0) {
        if (errno != ENOENT) return errno;
        continue;
      }
      if (!same_file(named, opened.info)) continue;
      // A link planted here, or a file left by another user, whose owner and mode the
      // renamed file would keep: only this name goes, whatever file it shares stays as it
      // is. The name is this process's to change as long as it holds the lock.
      if (foreign == ForeignFile::Replace &&
          (named.st_nlink != 1 || named.st_uid != ::geteuid())) {
        if (::unlink(path.c_str()) != 0) return errno;
        continue;
      }
    }
    file = std::move(opened);
    return 0;
  }
  return kReplacedEachTime;
}

std::string open_locked_error_text(int error) {
  if (error == kReplacedEachTime) return "it was replaced each time it was locked";
  return os_error_text(error);
}

}  // namespace vorkel
