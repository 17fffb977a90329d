#pragma once

// A step run in a child process that is sent a signal at a moment the step chooses: for what a
// signal that ends a run (Ctrl-C, kill, a closed terminal) does to a file being written.
//
//   int status = run_with_signal_during(SIGINT, [&](const std::function<void()>& send_now) {
//     ... send_now(); ...
//   });
//   EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace vorkel::testing {

// Runs `step` in a child process and returns the child's wait status. When the step calls the
// `send_now` it is given, this process sends the child `signal`, and `send_now` returns once
// the signal waits there, held back; a child that does not hold it back ends there. Bounded,
// so that a lost signal costs seconds, not the test run. The child starts with the signal's
// default action, or ignores it when `ignored`; after the step it exits with status 0.
inline int run_with_signal_during(int signal,
                                  const std::function<void(const std::function<void()>&)>& step,
                                  bool ignored = false) {
  int told[2];
  if (::pipe(told) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    ::signal(signal, ignored ? SIG_IGN : SIG_DFL);
    step([&] {
      if (::write(told[1], "s", 1) != 1) _exit(3);
      for (int i = 0; i < 5000; ++i) {
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, signal) == 1) return;
        ::usleep(1000);
      }
    });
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
