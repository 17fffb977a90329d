#include "base/os/file_lock.h"

#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace vorkel {

int lock_exclusive(int fd, std::optional<std::chrono::milliseconds> patience) {
  if (!patience) {
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
  // Asked again and again with pauses that grow, since flock itself cannot be told how long
  // to wait; a holder that lets go is seen within a few milliseconds.
  using std::chrono::milliseconds;
  const auto deadline = std::chrono::steady_clock::now() + *patience;
  milliseconds pause(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    struct timespec wait = {0, static_cast<long>(pause.count()) * 1000000};
    ::nanosleep(&wait, nullptr);
    pause = std::min(pause * 2, milliseconds(50));
  }
}

bool same_file(const struct stat& named, const struct stat& opened) {
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace vorkel
