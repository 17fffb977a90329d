#pragma once

// Runs a step as an ordinary user, for whom file permissions count, also when the tests run
// as the superuser (as CI runs them): the superuser forks a child that gives up its
// privileges for kOrdinaryUser and runs the step there.
//
//   Status written = as_ordinary_user([&] { return replace_file_contents(path, "x"); });

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorkel::testing {

// The user and group the superuser becomes; no account needs to exist for them.
inline constexpr uid_t kOrdinaryUser = 4321;
inline constexpr gid_t kOrdinaryGroup = 4321;

inline bool is_superuser() { return ::geteuid() == 0; }

// Runs `step` as kOrdinaryUser in group kOrdinaryGroup and in `groups`, in a child process,
// when the test runs as the superuser; otherwise runs it directly as the test's own user
// (`groups` then unused). The files the step reaches must be open to that user. Gives the
// step's result; a child that could not become the user fails with a message saying so.
inline Status as_ordinary_user(const std::function<Status()>& step,
                               const std::vector<gid_t>& groups = {}) {
  if (!is_superuser()) return step();
  int fds[2];
  if (::pipe(fds) != 0) return fail("pipe failed");
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string report = "could not become the ordinary user";
    if (::setgroups(groups.size(), groups.data()) == 0 && ::setgid(kOrdinaryGroup) == 0 &&
        ::setuid(kOrdinaryUser) == 0) {
      Status status = step();
      report = status.ok() ? "" : "!" + status.error();
    } else {
      report = "!" + report;
    }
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
  if (!WIFEXITED(wait_status)) return fail("the ordinary user's step did not finish");
  if (report.empty()) return {};
  return fail(report.substr(1));
}

}  // namespace vorkel::testing
