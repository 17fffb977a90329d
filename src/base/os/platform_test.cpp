#include "base/os/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vorkel {
namespace {

// The same words as strerror, whichever strerror_r the C library has.
TEST(Platform, ErrorDescriptionIsStrerrorText) {
  for (int error : {ENOENT, EACCES, EFBIG, EEXIST, 0, 4242, -1})
    EXPECT_EQ(error_description(error), std::strerror(error)) << error;
}

TEST(Platform, BothPipeEndsAreCloseOnExec) {
  int fds[2];
  ASSERT_EQ(open_pipe_close_on_exec(fds), 0);
  for (int fd : fds) {
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
  }
}

}  // namespace
}  // namespace vorkel
