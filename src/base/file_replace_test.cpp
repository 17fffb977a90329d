#include "base/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "scratch_dir.h"

namespace vorkel {
namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceFileContents, KeepsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
    ScratchDir dir;
    std::string path = dir.write("a.py", "old contents that are longer\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Status status = replace_file_contents(path, "new\n");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(ScratchDir::read(path), "new\n");
    EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.py"}) << "a temporary file was left";
  }
}

TEST(ReplaceFileContents, KeepsTheOwnerWhenAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  ScratchDir dir;
  std::string path = dir.write("a.py", "old\n");
  ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
  ASSERT_TRUE(replace_file_contents(path, "new\n").ok());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

TEST(ReplaceFileContents, ThroughALinkReplacesTheTargetAndKeepsTheLink) {
  ScratchDir dir;
  std::string target = dir.write("real/a.py", "old\n");
  std::string link = dir.file("link.py");
  std::string link_to_link = dir.file("link2.py");
  std::filesystem::create_symlink("real/a.py", link);
  std::filesystem::create_symlink("link.py", link_to_link);

  ASSERT_TRUE(replace_file_contents(link_to_link, "new\n").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/a.py");
  EXPECT_EQ(ScratchDir::read(target), "new\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.py", "link2.py", "real"}));
}

TEST(ReplaceFileContents, CreatesAMissingFileWithTheUsualMode) {
  ScratchDir dir;
  mode_t mask = ::umask(022);
  Status status = replace_file_contents(dir.file("new.json"), "{}");
  ::umask(mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(ScratchDir::read(dir.file("new.json")), "{}");
  EXPECT_EQ(mode_of(dir.file("new.json")), 0644u);
}

TEST(ReplaceFileContents, FailureLeavesNoTemporaryFile) {
  ScratchDir dir;
  // The rename over a directory fails after the temporary file has been written.
  std::filesystem::create_directory(dir.file("pkg"));
  Status status = replace_file_contents(dir.file("pkg"), "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Is a directory (os error 21)");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"pkg"});

  status = replace_file_contents(dir.file("missing/a.py"), "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorkel
