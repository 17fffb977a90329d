#pragma once

// A step run in a child process whose first write stops half-way until this process has sent
// it a signal: for what a signal that ends a run (Ctrl-C, kill, a closed terminal) does to a
// file that is being written, at a moment the test chooses.
//
//   int status = run_with_signal_mid_write(SIGINT, [&] { (void)write_cache_file(path, text); });
//   EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "base/os/test_hooks.h"

namespace vorkel::testing {

namespace signal_mid_write {

// Set in the child alone.
inline int told_fd = -1;
inline int awaited_signal = 0;
inline bool paused = false;

// Writes half of the first write's bytes, tells the test, and waits until the signal waits
// for the child, held back, before it reports that half; a child that does not hold it back
// ends there. Bounded, so that a lost signal costs seconds, not the test run.
inline ssize_t pausing_write(int fd, const void* data, size_t size) {
  if (paused || size < 2) return ::write(fd, data, size);
  paused = true;
  ssize_t written = ::write(fd, data, size / 2);
  if (::write(told_fd, "w", 1) != 1) _exit(3);
  for (int i = 0; i < 5000; ++i) {
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, awaited_signal) == 1) break;
    ::usleep(1000);
  }
  return written;
}

}  // namespace signal_mid_write

// Runs `step` in a child process, sends it `signal` in the middle of its first write through
// write_all (none when it writes nothing) and returns its wait status. The child starts with
// the signal's default action, or ignores it when `ignored`; after the step it exits with
// status 0.
inline int run_with_signal_mid_write(int signal, const std::function<void()>& step,
                                     bool ignored = false) {
  int told[2];
  if (::pipe(told) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    ::signal(signal, ignored ? SIG_IGN : SIG_DFL);
    signal_mid_write::told_fd = told[1];
    signal_mid_write::awaited_signal = signal;
    OsCalls calls = default_os_calls();
    calls.write = &signal_mid_write::pausing_write;
    set_os_calls(calls);
    step();
    _exit(0);
  }
  ::close(told[1]);
  if (child < 0) {
    ::close(told[0]);
    return -1;
  }
  char byte;
  ssize_t n;
  while ((n = ::read(told[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(told[0]);
  if (n == 1) ::kill(child, signal);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace vorkel::testing
