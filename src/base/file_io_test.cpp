#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/file_io_internal.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

TEST(ReadRegularTextFile, OnlyRegularFilesBelowTheBound) {
  constexpr uint64_t kBound = 16;
  test_files::TempDir temp;
  temp.write("small", std::string(kBound - 1, 'x'));
  temp.write("at-bound", std::string(kBound, 'x'));
  temp.write("latin1", "caf\xe9");
  temp.mkdir("dir");
  temp.symlink(temp / "small", "link-to-small");
  temp.symlink("/dev/zero", "link-to-zero");
  struct Case {
    std::string name;
    std::string path;
    std::string error;  // empty when the file is read
  };
  const Case cases[] = {
      {"below the bound", temp / "small", ""},
      {"a link to a regular file", temp / "link-to-small", ""},
      {"at the bound", temp / "at-bound", "File too large (os error 27)"},
      {"a directory", temp / "dir", "not a regular file"},
      {"a device", "/dev/null", "not a regular file"},
      {"a link to an endless device", temp / "link-to-zero", "not a regular file"},
      {"missing", temp / "missing", "No such file or directory (os error 2)"},
      {"not UTF-8", temp / "latin1", "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = read_regular_text_file(c.path, kBound);
    if (c.error.empty()) {
      ASSERT_TRUE(text.ok()) << c.name << ": " << text.error();
      EXPECT_EQ(*text, std::string(kBound - 1, 'x')) << c.name;
    } else {
      ASSERT_FALSE(text.ok()) << c.name;
      EXPECT_EQ(text.error(), c.error) << c.name;
    }
  }
}

// A /proc file says it has no bytes and then yields more: the bound holds while reading, as
// for a file that grows after it was opened, not only when the size is looked at.
TEST(ReadRegularTextFile, BoundHoldsForAFileLargerThanItsSize) {
  const std::string path = "/proc/self/status";
  if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << "no " << path << " here";
  ASSERT_GT(read_file_bytes(path)->size(), 64u);
  Result<std::string> text = read_regular_text_file(path, 64);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "File too large (os error 27)");
  EXPECT_TRUE(read_regular_text_file(path, 1 << 20).ok());
}

// CreateNew writes only a file it has just created; Truncate writes into what is there.
TEST(WriteFileBytes, CreateNewTouchesNothingThatExists) {
  test_files::TempDir temp;
  temp.write("target", "keep");
  temp.write("plain", "old");
  temp.symlink(temp / "target", "symbolic");
  ASSERT_EQ(::link((temp / "target").c_str(), (temp / "hard").c_str()), 0);
  for (const char* name : {"plain", "symbolic", "hard"}) {
    Status status = write_file_bytes(temp / name, "new", WriteMode::CreateNew);
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.error(), "File exists (os error 17)") << name;
  }
  EXPECT_EQ(test_files::contents(temp / "target"), "keep");
  EXPECT_EQ(test_files::contents(temp / "plain"), "old");

  ASSERT_TRUE(write_file_bytes(temp / "fresh", "new", WriteMode::CreateNew).ok());
  EXPECT_EQ(test_files::contents(temp / "fresh"), "new");
  ASSERT_TRUE(write_file_bytes(temp / "plain", "new").ok());
  EXPECT_EQ(test_files::contents(temp / "plain"), "new");
}

}  // namespace
}  // namespace vorkel
