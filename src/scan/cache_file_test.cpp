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
