/*
 * Keeps one process-wide flock and write table; set_os_calls swaps it and returns the old one for
 * restoring.
 */
#include "base/os/os_calls.h"

#include <sys/file.h>
#include <unistd.h>

#include "base/os/test_hooks.h"

namespace vorkel {
namespace {

// Only tests change it.
OsCalls calls_in_use = {&::flock, &::write};

}  // namespace

OsCalls default_os_calls() { return {&::flock, &::write}; }

// Holders of this reference see later swaps.
const OsCalls& os_calls() { return calls_in_use; }

OsCalls set_os_calls(const OsCalls& calls) {
  OsCalls replaced = calls_in_use;
  calls_in_use = calls;
  return replaced;
}

}  // namespace vorkel
