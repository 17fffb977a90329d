#include "base/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "lock_holder.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// Another process holds the lock until told to let go: a short wait gives up while it holds
// it, and a long one gets the lock as soon as it lets go.
TEST(LockExclusive, WaitsForTheHolderAtMostAsLongAsAsked) {
  test_files::TempDir temp;
  temp.write("f", "x");
  const std::string path = temp / "f";
  testing::LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.holding());

  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lock_exclusive(fd, std::chrono::milliseconds(30)), EWOULDBLOCK);
  holder.let_go();
  EXPECT_EQ(lock_exclusive(fd, std::chrono::seconds(10)), 0);
  // Held by this process now: another open file gives up at once.
  int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(lock_exclusive(other, std::chrono::milliseconds(0)), EWOULDBLOCK);
  ::close(other);
  ::close(fd);
}

}  // namespace
}  // namespace vorkel
