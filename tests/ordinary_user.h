#pragma once

// Runs a step as an ordinary user, for whom file permissions count, also when the tests run
// as the superuser (as CI runs them): the superuser forks a child that gives up its
// privileges for kOrdinaryUser and runs the step there.
//
//   Status written = as_ordinary_user([&] { return replace_file_contents(path, "x"); });

#include <grp.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "base/result.h"
#include "child_step.h"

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
  return in_child_process([&]() -> Status {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kOrdinaryGroup) != 0 ||
        ::setuid(kOrdinaryUser) != 0) {
      return fail("could not become the ordinary user");
    }
    return step();
  });
}

}  // namespace vorkel::testing
