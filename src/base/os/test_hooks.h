#pragma once

// What the tests of base/os reach below its public headers. Nothing outside the folder
// includes this.

#include "base/os/os_calls.h"

namespace vorkel {

// The system's flock and write.
OsCalls default_os_calls();

// Puts `calls` in use for the whole process and returns the table they replace: a test
// changes it in a child process, or puts the old table back when it is done.
OsCalls set_os_calls(const OsCalls& calls);

// Puts `calls` in use for as long as the object lives.
class ScopedOsCalls {
 public:
  explicit ScopedOsCalls(const OsCalls& calls) : replaced_(set_os_calls(calls)) {}
  ~ScopedOsCalls() { set_os_calls(replaced_); }
  ScopedOsCalls(const ScopedOsCalls&) = delete;
  ScopedOsCalls& operator=(const ScopedOsCalls&) = delete;

 private:
  OsCalls replaced_;
};

}  // namespace vorkel
