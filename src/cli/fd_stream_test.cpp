#include "cli/fd_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace vorkel {
namespace {

TEST(FdStream, WritesEverythingInOrderAcrossTheBuffer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  std::string expected;
  {
    FdOutputStream out(fds[1]);
    // Small pieces that fill the buffer, then one piece larger than the buffer.
    for (int i = 0; i < 20000; ++i) {
      out << i << ' ';
      expected += std::to_string(i) + ' ';
    }
    std::string big(200000, 'b');
    out << big << 'e';
    expected += big + 'e';
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.write_error(), 0);
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received, expected);
}

// A run that unwinds before it flushes (an allocation failure) must not leave half a report.
TEST(FdStream, DropsWhatWasNotFlushedWhenItGoesAway) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    FdOutputStream out(fds[1]);
    out << "flushed\n" << std::flush << "never flushed\n";
  }
  close(fds[1]);
  std::string received;
  char buffer[64];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  close(fds[0]);
  EXPECT_EQ(received, "flushed\n");
}

// Restores the signal disposition the test process had.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  ~IgnoreSigpipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

TEST(FdStream, RemembersThatTheReaderWentAway) {
  IgnoreSigpipe ignore;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  FdOutputStream out(fds[1]);
  out << "lost\n";
  out.flush();
  EXPECT_FALSE(out.good());
  EXPECT_EQ(out.write_error(), EPIPE);
  // Later output is dropped and the first reason stays.
  out.clear();
  out << "more" << std::flush;
  EXPECT_EQ(out.write_error(), EPIPE);
  close(fds[1]);
}

TEST(FdStream, RemembersAFullDevice) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  FdOutputStream out(fd);
  out << "x" << std::flush;
  EXPECT_EQ(out.write_error(), ENOSPC);
  close(fd);
}

}  // namespace
}  // namespace vorkel
