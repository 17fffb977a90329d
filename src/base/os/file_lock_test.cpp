#include "base/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "temp_dir.h"

namespace vorkel {
namespace {

// Another process holds the lock until told to let go: a short wait gives up while it holds
// it, and a long one gets the lock as soon as it lets go.
TEST(LockExclusive, WaitsForTheHolderAtMostAsLongAsAsked) {
  test_files::TempDir temp;
  temp.write("f", "x");
  const std::string path = temp / "f";
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], "x", 1) != 1) _exit(2);
    char byte;
    // Let go when told, or when the test process is gone.
    (void)::read(release[0], &byte, 1);
    _exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char byte;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);

  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lock_exclusive(fd, std::chrono::milliseconds(30)), EWOULDBLOCK);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  EXPECT_EQ(lock_exclusive(fd, std::chrono::seconds(10)), 0);
  // Held by this process now: another open file gives up at once.
  int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(lock_exclusive(other, std::chrono::milliseconds(0)), EWOULDBLOCK);
  ::close(other);
  ::close(fd);
  ::close(held[0]);
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vorkel
