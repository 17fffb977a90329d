#pragma once

// Runs a step in a forked child process and gives its result: for steps that change what
// the whole process is (its user, its resource limits), which must not outlast the step.
//
//   Status written = in_child_process([&] { return replace_file_contents(path, "x"); });
//
// The step reports through its Status only: a failed test assertion in the child is lost.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "base/result.h"

namespace vorkel::testing {

inline Status in_child_process(const std::function<Status()>& step) {
  int fds[2];
  if (::pipe(fds) != 0) return fail("pipe failed");
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    Status status = step();
    std::string report = status.ok() ? "" : "!" + status.error();
    ssize_t ignored = ::write(fds[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return fail("fork failed");
  }
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) report.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(fds[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(wait_status)) return fail("the child's step did not finish");
  if (report.empty()) return {};
  return fail(report.substr(1));
}

}  // namespace vorkel::testing
