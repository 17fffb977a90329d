#include "base/os/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::ScopedChdir;
using test_files::TempDir;

TEST(FileSystem, RootDirectoryIsTheParentOfARegularFileOnly) {
  TempDir dir;
  dir.write("src/app.py");
  dir.symlink(dir / "src/app.py", "app-link.py");
  dir.symlink(dir / "nowhere.py", "broken.py");
  dir.symlink(dir / "src", "src-link");
  auto at = [&](const std::string& relative) {
    return relative.empty() ? dir.path() : dir / relative;
  };
  struct Case {
    std::string root;
    std::string directory;  // "" for the temporary directory itself
    bool regular_file;
  };
  const Case cases[] = {
      {"src/app.py", "src", true},
      {"src", "src", false},
      {"src/", "src/", false},
      {"absent.py", "absent.py", false},
      // The link is followed to learn what it is; the parent is the link's own.
      {"app-link.py", "", true},
      {"broken.py", "broken.py", false},
      {"src-link", "src-link", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_regular_file(at(c.root)), c.regular_file) << c.root;
    EXPECT_EQ(root_directory(at(c.root)), at(c.directory)) << c.root;
    EXPECT_EQ(root_directory(at(c.root), CurrentDirectory::Dot), at(c.directory)) << c.root;
  }
}

// Only a bare file name has the current directory for its directory; the two ways of
// writing it differ there and nowhere else.
TEST(FileSystem, RootDirectoryOfABareFileName) {
  TempDir dir;
  dir.write("mod.py");
  ScopedChdir inside(dir.path());
  EXPECT_EQ(root_directory("mod.py"), "");
  EXPECT_EQ(root_directory("mod.py", CurrentDirectory::Dot), ".");
  EXPECT_EQ(root_directory("", CurrentDirectory::Dot), "");
  EXPECT_EQ(root_directory(".", CurrentDirectory::Dot), ".");
}

TEST(FileSystem, RealPathResolvesLinksAndDots) {
  TempDir dir;
  dir.mkdir("a/b");
  dir.symlink(dir / "a", "link");
  std::string expected;
  ASSERT_EQ(real_path(dir / "a/b", expected), 0);
  std::string resolved;
  EXPECT_EQ(real_path(dir / "link/./b/../b", resolved), 0);
  EXPECT_EQ(resolved, expected);

  resolved = "unchanged";
  EXPECT_EQ(real_path(dir / "missing", resolved), ENOENT);
  EXPECT_EQ(resolved, "unchanged");
  dir.write("file");
  EXPECT_EQ(real_path(dir / "file/x", resolved), ENOTDIR);
}

}  // namespace
}  // namespace vorkel
