/*
 * Wraps stat and realpath for path questions; root_directory asks is_regular_file first and only
 * then takes the parent.
 */
#include "base/os/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "base/path_components.h"

namespace vorkel {

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string root_directory(const std::string& root, CurrentDirectory current) {
  if (!is_regular_file(root)) return root;
  std::string parent = parent_path(root);
  // A bare name such as "mod.py" has the parent "", which is returned as "." only when Dot was
  // asked for.
  if (parent.empty() && current == CurrentDirectory::Dot) return ".";
  return parent;
}

int real_path(const std::string& path, std::string& resolved) {
  char* canonical = ::realpath(path.c_str(), nullptr);
  // On failure `resolved` is left as it was.
  if (canonical == nullptr) return errno;
  resolved = canonical;
  // With a null buffer realpath allocates the result itself, so it is freed once copied.
  std::free(canonical);
  return 0;
}

}  // namespace vorkel
