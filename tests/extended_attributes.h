#pragma once

// Extended attributes and POSIX ACLs of files in tests, read and set by path through the
// descriptor calls the tool itself uses.
//
//   using A = AclEntry;
//   set_attribute_of(path, "system.posix_acl_access",
//                    posix_acl({{A::kUserObj, 6}, {A::kUser, 6, 4321}, {A::kGroupObj, 4},
//                               {A::kMask, 6}, {A::kOther, 4}}));

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "base/os/platform.h"

namespace vorkel::testing {

struct AclEntry {
  // The owner's, the owning group's, the mask's and the others' entries carry no id.
  enum Tag : uint16_t {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20
  };
  Tag tag;
  uint16_t permissions;  // 4 read, 2 write, 1 execute
  uint32_t id = UINT32_MAX;
};

// The value of system.posix_acl_access or system.posix_acl_default: a version, then the
// entries (in tag order, then id order), all little-endian.
inline std::string posix_acl(std::initializer_list<AclEntry> entries) {
  std::string value;
  auto put = [&value](uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>((number >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return value;
}

// Sets an attribute of a file or directory. Returns 0 or the error number (ENOTSUP where
// the file system has no such attributes).
inline int set_attribute_of(const std::string& path, const std::string& name,
                            const std::string& value) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = set_attribute(fd, name.c_str(), value.data(), value.size()) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// All attributes of a file by name, or {"<unreadable>": reason} when they cannot be read.
inline std::map<std::string, std::string> attributes_of(const std::string& path) {
  std::map<std::string, std::string> attributes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string names(65536, '\0'), value(65536, '\0');
  ssize_t size = fd < 0 ? -1 : list_attribute_names(fd, names.data(), names.size());
  for (ssize_t start = 0; start < size;) {
    std::string name(names.data() + start);
    ssize_t length = get_attribute(fd, name.c_str(), value.data(), value.size());
    if (length < 0) size = -1;
    else attributes[name] = value.substr(0, static_cast<size_t>(length));
    start += static_cast<ssize_t>(name.size()) + 1;
  }
  if (size < 0) attributes = {{"<unreadable>", std::to_string(errno)}};
  if (fd >= 0) ::close(fd);
  return attributes;
}

}  // namespace vorkel::testing
