#include <sys/file.h>
#include <unistd.h>

#include "base/os/test_hooks.h"

namespace vorkel {
namespace {

// How long a lock is waited for. Another run of the tool holds a file's lock only while it
// writes the file out; a holder that never lets go (anyone who can read a file can lock it,
// and a stopped run keeps its locks) costs one failed write, not a run that never ends.
constexpr std::chrono::seconds kLockPatience(10);

// Only tests change it, before anything else runs in their process.
OsCalls calls_in_use = {&::flock, &::write, kLockPatience};

}  // namespace

OsCalls default_os_calls() { return {&::flock, &::write, kLockPatience}; }

const OsCalls& os_calls() { return calls_in_use; }

OsCalls set_os_calls(const OsCalls& calls) {
  OsCalls replaced = calls_in_use;
  calls_in_use = calls;
  return replaced;
}

}  // namespace vorkel
