#pragma once

// A second process that holds an flock on a file, as another run of the tool or a user's
// `flock` would, until the test lets it go.
//
//   LockHolder holder(path, LOCK_SH);
//   ASSERT_TRUE(holder.holding());
//   ... holder.let_go();

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorkel::testing {

class LockHolder {
 public:
  // Starts the process and waits until it holds the lock (`operation` LOCK_SH or LOCK_EX).
  LockHolder(const std::string& path, int operation) {
    int held[2], release[2];
    if (::pipe(held) != 0) return;
    if (::pipe(release) != 0) {
      ::close(held[0]);
      ::close(held[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(held[0]);
      ::close(release[1]);
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, operation) != 0 || ::write(held[1], "x", 1) != 1) _exit(2);
      char byte;
      // Let go when told, or when the test process is gone.
      (void)::read(release[0], &byte, 1);
      _exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    char byte;
    ssize_t n;
    while ((n = ::read(held[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    holding_ = pid_ > 0 && n == 1;
    ::close(held[0]);
  }
  ~LockHolder() { let_go(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool holding() const { return holding_; }

  // Ends the process, and so its lock, and waits for it.
  void let_go() {
    if (release_fd_ >= 0) ::close(release_fd_);
    release_fd_ = -1;
    holding_ = false;
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool holding_ = false;
};

}  // namespace vorkel::testing
