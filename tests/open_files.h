#pragma once

// What files another process has open, as Linux lists them under /proc: a test tells by it
// that a process it started has reached a file and waits there (for a lock).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vorkel::testing {

// Whether /proc lists the open files of processes here.
inline bool open_files_listed() { return std::filesystem::exists("/proc/self/fd"); }

// Whether the process `pid` has `path` open.
inline bool has_open(pid_t pid, const std::string& path) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == path) return true;
  }
  return false;
}

}  // namespace vorkel::testing
