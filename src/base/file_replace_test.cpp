/*
 * Tests replace_file_contents on real files in a temporary directory: permission bits including
 * set-id bits survive, owner and group survive when run as superuser, a chain of symbolic links
 * stays with only the final target changed, and a missing file gets 0666 less the umask. Several
 * tests list the directory afterwards to catch a stray temporary file.
 */
#include "base/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::contents;
using test_files::TempDir;

// Masks with 07777 so only permission, set-id and sticky bits are compared, not the file type
// bits.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceFileContents, KeepsPermissionBits) {
  // 02750 carries set-group-id, which the write into the new file clears, so it must come back
  // from the copied mode.
  for (mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
    TempDir dir;
    dir.write("a.py", "old contents that are longer\n");
    std::string path = dir / "a.py";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Status status = replace_file_contents(path, "new\n");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"}) << "a temporary file was left";
  }
}

TEST(ReplaceFileContents, KeepsTheOwnerWhenAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  TempDir dir;
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  // Numeric ids that need not name real users or groups; only the superuser may chown to them.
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
  TempDir dir;
  dir.write("real/a.py", "old\n");
  std::string target = dir / "real/a.py";
  std::string link = dir / "link.py";
  std::string link_to_link = dir / "link2.py";
  dir.symlink("real/a.py", "link.py");
  dir.symlink("link.py", "link2.py");

  ASSERT_TRUE(replace_file_contents(link_to_link, "new\n").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/a.py");
  EXPECT_EQ(contents(target), "new\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.py", "link2.py", "real"}));
}

TEST(ReplaceFileContents, CreatesAMissingFileWithTheUsualMode) {
  TempDir dir;
  mode_t mask = ::umask(022);
  // With umask 022, 0666 becomes 0644; the old mask is put back before any assertion so a failure
  // cannot leave it changed.
  Status status = replace_file_contents(dir / "new.json", "{}");
  ::umask(mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(dir / "new.json"), "{}");
  EXPECT_EQ(mode_of(dir / "new.json"), 0644u);
}

TEST(ReplaceFileContents, FailureLeavesNoTemporaryFile) {
  TempDir dir;
  // The rename over a directory fails after the temporary file has been written.
  dir.mkdir("pkg");
  Status status = replace_file_contents(dir / "pkg", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Is a directory (os error 21)");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pkg"});

  // Open reports ENOENT, so a new file is tried, and creating its temporary inside the missing
  // directory fails with ENOENT as well.
  status = replace_file_contents(dir / "missing/a.py", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorkel
