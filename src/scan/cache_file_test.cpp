#include "scan/cache_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "loop_mount.h"
#include "open_files.h"
#include "signal_in_step.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

TEST(WriteCacheFile, NewFileTakesTheUsualMode) {
  test_files::TempDir temp;
  mode_t previous = ::umask(027);
  Status status = write_cache_file(temp / ".vorkel-cache.json", "{}");
  ::umask(previous);
  ASSERT_TRUE(status.ok()) << status.error();
  struct stat info;
  ASSERT_EQ(::stat((temp / ".vorkel-cache.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// What sits at the temporary name and cannot be removed is reported as the write's failure.
TEST(WriteCacheFile, UnremovableTemporaryNameFailsTheWrite) {
  test_files::TempDir temp;
  temp.mkdir(".vorkel-cache.json.tmp/inside");
  Status status = write_cache_file(temp / ".vorkel-cache.json", "{}");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not write " + (temp / ".vorkel-cache.json.tmp") +
                                ": Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(temp / ".vorkel-cache.json.tmp/inside"));
}

// The text goes out in pieces as it is made; a maker's failure is returned as it is, and
// whatever the maker began is gone: the old cache file, and a stale temporary file when the
// maker failed before anything was written, stay as they were.
TEST(WriteCacheFile, TextMadeInPieces) {
  const std::string piece(100000, 'x');
  struct Case {
    std::string name;
    int pieces;  // made before the end or the failure, each followed by a flush
    bool fails;
    bool stale_kept;  // the stale temporary file is still there afterwards
  };
  const Case cases[] = {
      {"one small piece", 1, false, false},
      {"many pieces", 30, false, false},
      {"failure before anything was written", 1, true, true},
      {"failure after pieces were written", 30, true, false},
  };
  for (const Case& c : cases) {
    test_files::TempDir temp;
    const std::string cache_file = temp / ".vorkel-cache.json";
    temp.write(".vorkel-cache.json", "old");
    temp.write(".vorkel-cache.json.tmp", "stale");
    Status status = write_cache_file(cache_file, [&](CacheTextOutput& output) -> Status {
      for (int i = 0; i < c.pieces; ++i) {
        output.text += piece;
        if (!output.flush()) return fail("unexpected write failure");
      }
      if (c.fails) return fail("could not encode cache: made up");
      output.text += "end";
      return {};
    });
    if (c.fails) {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error(), "could not encode cache: made up") << c.name;
      EXPECT_EQ(test_files::contents(cache_file), "old") << c.name;
      EXPECT_EQ(std::filesystem::exists(cache_file + ".tmp"), c.stale_kept) << c.name;
      if (c.stale_kept) {
        EXPECT_EQ(test_files::contents(cache_file + ".tmp"), "stale") << c.name;
      }
    } else {
      ASSERT_TRUE(status.ok()) << c.name << ": " << status.error();
      std::string expected;
      for (int i = 0; i < c.pieces; ++i) expected += piece;
      EXPECT_TRUE(test_files::contents(cache_file) == expected + "end") << c.name;
      EXPECT_FALSE(std::filesystem::exists(cache_file + ".tmp")) << c.name;
    }
  }
}

// Another writer (a child process) holds the temporary file's lock when the save starts. The
// save waits for it, and then writes its text into the temporary file only if that file is
// still there under its name with no other: whatever the other writer did with it, the
// cache file ends up holding the save's text, and no other file does.
TEST(WriteCacheFile, WaitsForTheWriterHoldingTheTemporaryFile) {
  if (!testing::open_files_listed()) GTEST_SKIP() << "no /proc to see the wait in";
  enum class Then { Renames, Removes, LeavesIt, LinksIt, ReplacesIt };
  struct Case {
    std::string name;  // what the other writer does before it lets go of the lock
    Then then;
  };
  const Case cases[] = {
      {"renames it over the cache file", Then::Renames},
      {"removes it", Then::Removes},
      {"leaves it as it is", Then::LeavesIt},
      {"gives it a second name", Then::LinksIt},
      {"renames another file over it", Then::ReplacesIt},
  };
  const std::string others_text(1000, 'o');
  for (const Case& c : cases) {
    test_files::TempDir temp;
    const std::string cache_file = temp / ".vorkel-cache.json";
    const std::string temporary = cache_file + ".tmp";
    temp.write(".vorkel-cache.json", "old");
    temp.write("another", others_text);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t saver = ::getpid();
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
      if (::write(fd, others_text.data(), others_text.size()) !=
          static_cast<ssize_t>(others_text.size()))
        _exit(2);
      if (::write(ready[1], "x", 1) != 1) _exit(2);
      // Bounded, so that a save that never waits fails the test instead of hanging it.
      int polls = 0;
      // A save opens the temporary file before it asks for its lock.
      while (!testing::has_open(saver, temporary)) {
        if (++polls > 5000) _exit(3);
        ::usleep(1000);
      }
      int done = 0;
      switch (c.then) {
        case Then::Renames: done = ::rename(temporary.c_str(), cache_file.c_str()); break;
        case Then::Removes: done = ::unlink(temporary.c_str()); break;
        case Then::LeavesIt: break;
        case Then::LinksIt: done = ::link(temporary.c_str(), (temp / "linked").c_str()); break;
        case Then::ReplacesIt:
          done = ::rename((temp / "another").c_str(), temporary.c_str());
          break;
      }
      _exit(done == 0 ? 0 : 2);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << c.name;
    ::close(ready[0]);
    Status status = write_cache_file(cache_file, "{}");
    int wait_status = 0;
    ASSERT_EQ(::waitpid(writer, &wait_status, 0), writer);
    ASSERT_TRUE(WIFEXITED(wait_status)) << c.name;
    ASSERT_NE(WEXITSTATUS(wait_status), 3) << c.name << ": the save did not wait";
    ASSERT_EQ(WEXITSTATUS(wait_status), 0) << c.name;
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.error();
    EXPECT_EQ(test_files::contents(cache_file), "{}") << c.name;
    EXPECT_FALSE(std::filesystem::exists(temporary)) << c.name;
    if (c.then == Then::LinksIt) {
      EXPECT_EQ(test_files::contents(temp / "linked"), others_text) << c.name;
    }
  }
}

// A save that fails part-way (a full disk) removes what it wrote: the cache file keeps its
// old text and no temporary file is left.
TEST(WriteCacheFile, FailedSaveRemovesItsTemporaryFile) {
  testing::LoopMount disk("ext2", 4);
  if (!disk.mounted()) GTEST_SKIP() << disk.skip_reason();
  const std::string cache_file = disk / ".vorkel-cache.json";
  ASSERT_TRUE(test_files::write_whole_file(cache_file, "old").ok());
  disk.fill_but(256 << 10);
  Status status = write_cache_file(cache_file, std::string(1 << 20, 'x'));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "could not write " + cache_file + ".tmp: No space left on device (os error 28)");
  EXPECT_EQ(test_files::contents(cache_file), "old");
  EXPECT_FALSE(std::filesystem::exists(cache_file + ".tmp"));
}

// Ctrl-C (or SIGTERM, SIGHUP) once the temporary file holds part of the text ends the process
// when the new cache file is in place, with no temporary file left.
TEST(WriteCacheFile, EndingSignalWaitsUntilTheCacheFileIsWhole) {
  const std::string piece(1 << 20, 'x');
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test_files::TempDir temp;
    const std::string cache_file = temp / ".vorkel-cache.json";
    temp.write(".vorkel-cache.json", "old");
    int status = testing::run_with_signal_during(
        signal, [&](const std::function<void()>& send_now) {
          (void)write_cache_file(cache_file, [&](CacheTextOutput& output) -> Status {
            output.text += piece;
            if (!output.flush()) return fail("the piece was not written");
            send_now();
            output.text += "end";
            return Status();
          });
        });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(test_files::contents(cache_file) == piece + "end")
        << "the new cache file is not whole";
    EXPECT_EQ(temp.entries(), std::vector<std::string>{".vorkel-cache.json"});
  }
}

TEST(ReadCacheFile, ReadsOnlyARegularFile) {
  test_files::TempDir temp;
  temp.write("cache.json", "{}");
  temp.symlink(temp / "cache.json", "link.json");
  temp.symlink("/dev/null", "device.json");
  temp.mkdir("directory.json/inside");
  struct Case {
    std::string name;
    std::string error;  // empty when the file is read
  };
  const Case cases[] = {
      {"cache.json", ""},
      {"link.json", ""},
      {"device.json", "not a regular file"},
      {"directory.json", "not a regular file"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = read_cache_file(temp / c.name);
    if (c.error.empty()) {
      ASSERT_TRUE(text.ok()) << c.name << ": " << text.error();
      EXPECT_EQ(*text, "{}") << c.name;
    } else {
      ASSERT_FALSE(text.ok()) << c.name;
      EXPECT_EQ(text.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorkel
