#include "base/os/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/os/platform.h"

namespace vorkel {
namespace {

bool not_supported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Reads what a call that answers the size it needs gives, asking again when the answer grew
// in between (ERANGE). Returns 0 or the error number.
template <typename Call>
int read_sized(Call call, std::string& out) {
  for (;;) {
    ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<size_t>(size));
    ssize_t got = size == 0 ? 0 : call(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of the attributes of `fd`; none on a file system without them.
int attribute_names(int fd, std::vector<std::string>& names) {
  std::string list;
  int error = read_sized(
      [fd](char* buffer, size_t size) { return list_attribute_names(fd, buffer, size); }, list);
  if (not_supported(error)) return 0;
  if (error != 0) return error;
  // Each name ends with a NUL.
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}

int attribute_value(int fd, const std::string& name, std::string& value) {
  return read_sized(
      [fd, &name](char* buffer, size_t size) {
        return get_attribute(fd, name.c_str(), buffer, size);
      },
      value);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int copy_extended_attributes(int from, int to) {
  std::vector<std::string> wanted, present;
  if (int error = attribute_names(from, wanted); error != 0) return error;
  if (int error = attribute_names(to, present); error != 0) return error;
  for (const std::string& name : present) {
    if (!contains(wanted, name) && remove_attribute(to, name.c_str()) != 0) return errno;
  }
  for (const std::string& name : wanted) {
    std::string value, held;
    if (int error = attribute_value(from, name, value); error != 0) return error;
    if (contains(present, name) && attribute_value(to, name, held) == 0 && held == value)
      continue;
    if (set_attribute(to, name.c_str(), value.data(), value.size()) != 0) return errno;
  }
  return 0;
}

}  // namespace vorkel
