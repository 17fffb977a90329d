#include "scan/cache_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
