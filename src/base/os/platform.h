#pragma once

// The system calls whose form differs between the POSIX systems the tool builds on (Linux
// with glibc, macOS); everything else calls POSIX directly.

#include <sys/types.h>

#include <string>

namespace vorkel {

// A pipe whose two ends are close-on-exec. Returns 0 or the error number.
int open_pipe_close_on_exec(int fds[2]);

// The system's description of an error number, as strerror gives it.
std::string error_description(int error_number);

// Reserves disk space for the first `size` bytes of the file open as `fd` without changing
// its size. Returns 0 or the error number (ENOSPC, EDQUOT, EFBIG, ...); a system or file
// system that cannot reserve answers 0 and leaves the space to the writes.
int reserve_file_space(int fd, off_t size);

// Opens a directory only to name files in it through the *at calls (openat, renameat,
// unlinkat), which needs no read permission on Linux. Returns the descriptor or -1 with
// errno set.
int open_directory_for_lookup(const std::string& path);

// The extended attributes of the file open as `fd`, with the arguments and results of the
// Linux calls (flistxattr, fgetxattr, fsetxattr, fremovexattr): a size or 0, else -1 with
// errno set. A file system without them fails with ENOTSUP.
ssize_t list_attribute_names(int fd, char* names, size_t size);
ssize_t get_attribute(int fd, const char* name, char* value, size_t size);
int set_attribute(int fd, const char* name, const char* value, size_t size);
int remove_attribute(int fd, const char* name);

}  // namespace vorkel
