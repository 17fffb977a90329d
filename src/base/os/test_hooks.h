#pragma once

// What the tests of base/os reach below its public headers. Nothing outside the folder
// includes this.

#include <sys/types.h>

#include <cstddef>

namespace vorkel {

// The calls through which files are locked and written. A test puts its own in their place
// to show what this machine cannot: a lock that fails as NFS's does (EBADF on a descriptor not
// open for writing, ENOLCK without its lock service), a write held up so that a signal lands
// in the middle of it or the path changes meanwhile. One set serves the whole process: a test
// changes it in a child process, or puts the old set back when it is done.
struct OsCalls {
  int (*flock)(int fd, int operation);
  ssize_t (*write)(int fd, const void* data, size_t size);
};

// flock and write.
OsCalls default_os_calls();

// The set in use.
const OsCalls& os_calls();

// Puts `calls` in use and returns the set they replace.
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
