#include "base/os/file_attributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "extended_attributes.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::TempDir;
using Acl = testing::AclEntry;
using testing::as_ordinary_user;
using testing::attributes_of;
using testing::is_superuser;
using testing::kOrdinaryGroup;
using testing::kOrdinaryUser;
using testing::posix_acl;
using testing::set_attribute_of;

using Attributes = std::map<std::string, std::string>;

// Copies the attributes of the file `from` to the file `to`; gives the error number.
int copy_between(const std::string& from, const std::string& to) {
  int from_fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int to_fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  int error = from_fd < 0 || to_fd < 0 ? errno : copy_extended_attributes(from_fd, to_fd);
  if (from_fd >= 0) ::close(from_fd);
  if (to_fd >= 0) ::close(to_fd);
  return error;
}

// The target ends with the source's attributes, values of any bytes and empty ones
// included, and without those the source lacks.
TEST(CopyExtendedAttributes, TargetEndsWithTheSourcesAttributes) {
  TempDir dir;
  dir.write("from", "");
  dir.write("to", "");
  std::string from = dir / "from", to = dir / "to";
  if (set_attribute_of(from, "user.probe", "") == ENOTSUP)
    GTEST_SKIP() << "no extended attributes here";
  const Attributes source = {
      {"user.probe", ""},
      {"user.same", "kept"},
      {"user.changed", std::string("new\0value", 9)},
      {"system.posix_acl_access",
       posix_acl({{Acl::kUserObj, 6}, {Acl::kUser, 6, kOrdinaryUser}, {Acl::kGroupObj, 4},
                  {Acl::kMask, 6}, {Acl::kOther, 0}})},
  };
  const Attributes target = {
      {"user.same", "kept"},
      {"user.changed", "old"},
      {"user.extra", "gone"},
      {"system.posix_acl_access",
       posix_acl({{Acl::kUserObj, 6}, {Acl::kGroupObj, 4}, {Acl::kOther, 4}})},
  };
  for (const auto& [name, value] : source) ASSERT_EQ(set_attribute_of(from, name, value), 0);
  for (const auto& [name, value] : target) ASSERT_EQ(set_attribute_of(to, name, value), 0);

  ASSERT_EQ(copy_between(from, to), 0);
  EXPECT_EQ(attributes_of(to), source);
  EXPECT_EQ(attributes_of(from), source);
}

// An attribute that the user may read but not set (a security label) fails the copy, unless
// the target holds it already with the same value.
TEST(CopyExtendedAttributes, AttributeTheUserMayNotSetFailsUnlessItIsAlreadyRight) {
  if (!is_superuser()) GTEST_SKIP() << "only the superuser sets a security attribute";
  struct Case {
    const char* target_label;
    int error;
  };
  for (const Case& c : {Case{"label", 0}, Case{"other", EPERM}}) {
    SCOPED_TRACE(c.target_label);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    dir.write("from", "");
    dir.write("to", "");
    std::string from = dir / "from", to = dir / "to";
    for (const std::string& path : {from, to})
      ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    if (set_attribute_of(from, "security.vorkel-test", "label") != 0)
      GTEST_SKIP() << "no security attributes here";
    ASSERT_EQ(set_attribute_of(to, "security.vorkel-test", c.target_label), 0);

    Status status = as_ordinary_user([&] {
      int error = copy_between(from, to);
      return error == c.error ? Status() : fail("error " + std::to_string(error));
    });
    EXPECT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(attributes_of(to), (Attributes{{"security.vorkel-test", c.target_label}}));
  }
}

}  // namespace
}  // namespace vorkel
