#pragma once

// The system calls through which files are locked and written, reached through one table so
// that a test can show what this machine cannot: a lock that fails as NFS's does (EBADF on a
// descriptor not open for writing, ENOLCK without its lock service), a write held up so that
// a signal lands in the middle of it or the path changes meanwhile (test_hooks.h).

#include <sys/types.h>

#include <cstddef>

namespace vorkel {

struct OsCalls {
  int (*flock)(int fd, int operation);
  ssize_t (*write)(int fd, const void* data, size_t size);
};

// The table in use: the system's flock and write, unless a test put others in their place.
const OsCalls& os_calls();

}  // namespace vorkel
