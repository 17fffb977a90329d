/*
 * Tests discover_files against real temporary trees: ordering, default and configured pruning,
 * include filtering, file roots, raw byte names, links and cycles, error texts, files that vanish
 * mid-walk, unreadable directories and very deep nesting. `selector` builds a FileSelector rooted
 * at "." from include groups and excludes. `discover` runs the walk and strips the temporary
 * directory's prefix, so expectations read as short relative paths.
 */
#include "scan/file_discovery.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "temp_dir.h"

namespace vorkel {
namespace {

using ::testing::IsEmpty;
using Paths = std::vector<std::string>;

FileSelector selector(const std::vector<std::vector<std::string>>& includes = {},
                      const std::vector<std::string>& excludes = {}) {
  Result<FileSelector> built = build_file_selector(".", includes, excludes, false);
  // A selector that fails to build is reported as a test failure, and an empty default selector is
  // returned so the test can still run to its end.
  EXPECT_TRUE(built.ok()) << built.error();
  return built.ok() ? std::move(*built) : FileSelector{};
}

// The listed files of `root`, relative to `dir`.
Paths discover(const test_files::TempDir& dir, const std::string& root, const FileSelector& s) {
  Result<Paths> files = discover_files(root, s);
  EXPECT_TRUE(files.ok()) << files.error();
  Paths relative;
  if (!files.ok()) return relative;
  for (const std::string& file : *files) {
    // Every listed path must start with the root joined by "/", so dropping the directory's length
    // plus one leaves the relative name.
    EXPECT_TRUE(file.starts_with(dir.path() + "/")) << file;
    relative.push_back(file.substr(dir.path().size() + 1));
  }
  return relative;
}

TEST(FileDiscovery, ListsPythonFilesInComponentOrder) {
  test_files::TempDir dir;
  for (std::string name : {"a.py", "b.txt", ".hidden.py", "sub/c.py", ".py", "UP.PY", "x.py.bak",
                           "d.py", "d-e.py", "d/x.py", "d/y/z.py", "dir.py/inner.py"})
    dir.write(name);
  // Sorting by component puts "d/x.py" and "d/y/z.py" before "d-e.py": the component "d" is a
  // prefix of "d-e.py" and sorts first. A plain byte compare would put '-' (0x2D) before '/'
  // (0x2F). "UP.PY", "x.py.bak" and ".py" are not listed, and the directory "dir.py" is walked
  // rather than listed.
  EXPECT_EQ(discover(dir, dir.path(), selector()),
            (Paths{".hidden.py", "a.py", "d/x.py", "d/y/z.py", "d-e.py", "d.py",
                   "dir.py/inner.py", "sub/c.py"}));
}

TEST(FileDiscovery, DefaultsPruneBelowTheRootButNotTheRoot) {
  test_files::TempDir dir;
  for (std::string name : {"target/a.py", "target/target/b.py", "target/venv/c.py",
                           "target/sub/.git/d.py", "target/sub/__pycache__/e.py",
                           "target/sub/.venv/f.py", "target/sub/ok.py", "target/.vorkel-cache.json",
                           "target/sub/venv.py"})
    dir.write(name);
  // Were a pruned directory entered, its dangling link would fail the walk.
  dir.symlink("nowhere", "target/sub/__pycache__/dangling");
  // Below the root, target, venv, .git, __pycache__ and .venv directories are pruned, including
  // the nested target/target, while the root named target is walked and the file venv.py is kept.
  EXPECT_EQ(discover(dir, dir / "target", selector()),
            (Paths{"target/a.py", "target/sub/ok.py", "target/sub/venv.py"}));
  // A file root is matched by its name alone.
  EXPECT_EQ(discover(dir, dir / "target/venv/c.py", selector()), (Paths{"target/venv/c.py"}));
}

TEST(FileDiscovery, ExcludesPruneDirectoriesIncludesOnlyFilterFiles) {
  test_files::TempDir dir;
  for (std::string name : {"gen/a.py", "src/gen/b.py", "src/c.py", "src/x.py", "x.py"}) dir.write(name);
  dir.symlink("nowhere", "gen/dangling");
  struct Case {
    std::vector<std::vector<std::string>> includes;
    std::vector<std::string> excludes;
    Paths files;
  } cases[] = {
      {{}, {"gen/**"}, {"src/c.py", "src/gen/b.py", "src/x.py", "x.py"}},
      {{}, {"gen/"}, {"src/c.py", "src/gen/b.py", "src/x.py", "x.py"}},
      {{{"**/x.py"}}, {"**/gen/**"}, {"src/x.py", "x.py"}},
      {{{"src/*.py"}}, {"gen/**"}, {"src/c.py", "src/x.py"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(discover(dir, dir.path(), selector(c.includes, c.excludes)), c.files);

  // Without a pruning exclude the walk enters gen/ and meets the dangling link; an
  // include never prevents that.
  Result<Paths> files = discover_files(dir.path(), selector({{"src/**"}}));
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error(), "could not read " + (dir / "gen/dangling") +
                               ": No such file or directory (os error 2)");
}

TEST(FileDiscovery, FileRoots) {
  test_files::TempDir dir;
  dir.write("d/a.py");
  dir.write("d/b.txt");
  EXPECT_EQ(discover(dir, dir / "d/a.py", selector()), (Paths{"d/a.py"}));
  EXPECT_EQ(discover(dir, dir / "d/a.py", selector({{"a.py"}})), (Paths{"d/a.py"}));
  // A file root is matched by its own name, so the include "d/a.py" selects nothing.
  EXPECT_THAT(discover(dir, dir / "d/a.py", selector({{"d/a.py"}})), IsEmpty());
  EXPECT_THAT(discover(dir, dir / "d/b.txt", selector()), IsEmpty());

  test_files::ScopedChdir inside(dir / "d");
  Result<Paths> files = discover_files("a.py", selector({{"a.py"}}));
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(*files, (Paths{"a.py"}));
  files = discover_files(".", selector());
  ASSERT_TRUE(files.ok()) << files.error();
  // A relative root keeps its form: "." joined with "a.py" gives "./a.py".
  EXPECT_EQ(*files, (Paths{"./a.py"}));
}

TEST(FileDiscovery, UnusualNamesAreKeptAsBytes) {
  test_files::TempDir dir;
  for (std::string name : {"d\xff/a.py", "b\\c.py", "l\nf.py", "caf\xc3\xa9.py", "sp ace.py"})
    dir.write(name);
  EXPECT_EQ(discover(dir, dir.path(), selector()),
            (Paths{"b\\c.py", "caf\xc3\xa9.py", "d\xff/a.py", "l\nf.py", "sp ace.py"}));
  // Matched as path texts: the invalid byte is U+FFFD, the backslash a slash.
  EXPECT_EQ(discover(dir, dir.path(), selector({{"d\xef\xbf\xbd/*.py", "b/c.py"}})),
            (Paths{"b\\c.py", "d\xff/a.py"}));
  // "**" selects every name except "l\nf.py", while "l?f.py" matches it, its "?" standing for the
  // line feed.
  EXPECT_EQ(discover(dir, dir.path(), selector({{"**"}})),
            (Paths{"b\\c.py", "caf\xc3\xa9.py", "d\xff/a.py", "sp ace.py"}));
  EXPECT_EQ(discover(dir, dir.path(), selector({{"l?f.py"}})), (Paths{"l\nf.py"}));
}

TEST(FileDiscovery, LinksAreFollowedAndCyclesEnd) {
  test_files::TempDir dir;
  dir.write("root/a.py");
  dir.write("root/sub/b.py");
  dir.symlink("..", "root/sub/up");
  dir.symlink(dir / "root", "root/sub/self");
  dir.symlink("sub", "root/alias");
  dir.symlink("a.py", "root/link.py");
  // up and self point back to root while root is still on the walk's stack, so they are skipped.
  // alias is walked as a second copy of sub, because only the directories on the current chain
  // count as active.
  EXPECT_EQ(discover(dir, dir / "root", selector()),
            (Paths{"root/a.py", "root/alias/b.py", "root/link.py", "root/sub/b.py"}));
}

TEST(FileDiscovery, ErrorsNameThePath) {
  test_files::TempDir dir;
  Result<Paths> files = discover_files(dir / "missing", selector());
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error(), "could not read " + (dir / "missing") + ": No such file or directory (os error 2)");

  dir.write("a/ok.py");
  // The link's invalid byte shows as U+FFFD in the error text, while the walk itself used the raw
  // name.
  dir.symlink("missing\xff", "a/b/dang\xfe");
  files = discover_files(dir.path(), selector());
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error(), "could not read " + (dir / "a/b/dang\xef\xbf\xbd") +
                               ": No such file or directory (os error 2)");

  test_files::TempDir fifo_dir;
  // A pipe is neither a file nor a directory, so it is reported as "Not a directory".
  ASSERT_EQ(mkfifo((fifo_dir / "pipe").c_str(), 0600), 0);
  files = discover_files(fifo_dir.path(), selector());
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error(), "could not read " + (fifo_dir / "pipe") + ": Not a directory (os error 20)");
}

// Files that another process removes while the walk runs (other runs' temporary files, say)
// are passed over, as if they had been listed a moment later; the walk never fails on them.
TEST(FileDiscovery, FilesRemovedDuringTheWalkArePassedOver) {
  test_files::TempDir dir;
  dir.write("kept.py");
  constexpr int kChurned = 200;
  auto churned = [&](int i) { return dir / ("churn-" + std::to_string(i) + ".tmp"); };
  // The child keeps creating and removing 200 ".tmp" files, so the walk's stat often finds an
  // entry gone after it was listed. look_up turns that into a skip, and every walk must still
  // succeed with only kept.py.
  pid_t churner = fork();
  ASSERT_GE(churner, 0);
  if (churner == 0) {
    // Bounded, in case the test process is gone.
    for (int round = 0; round < 2000; ++round) {
      for (int i = 0; i < kChurned; ++i) {
        int fd = ::open(churned(i).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
      }
      for (int i = 0; i < kChurned; ++i) ::unlink(churned(i).c_str());
    }
    _exit(0);
  }
  for (int walk = 0; walk < 300; ++walk) {
    Result<Paths> files = discover_files(dir.path(), selector());
    ASSERT_TRUE(files.ok()) << "walk " << walk << ": " << files.error();
    EXPECT_EQ(*files, Paths{dir / "kept.py"});
  }
  ::kill(churner, SIGKILL);
  ::waitpid(churner, nullptr, 0);
}

TEST(FileDiscovery, UnreadableDirectoryStopsTheWalk) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test_files::TempDir dir;
  dir.write("a.py");
  dir.write("closed/b.py");
  ASSERT_EQ(chmod((dir / "closed").c_str(), 0), 0);
  Result<Paths> files = discover_files(dir.path(), selector());
  // Permissions are restored before the assertions, since a failing ASSERT returns at once and the
  // temporary directory could not otherwise be removed.
  chmod((dir / "closed").c_str(), 0755);
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error(), "could not read " + (dir / "closed") + ": Permission denied (os error 13)");
}

TEST(FileDiscovery, DeepTreesDoNotExhaustTheStack) {
  test_files::TempDir dir;
  std::string deep;
  // A chain of 1500 nested "d" directories is walked by the explicit frame stack rather than by
  // recursion.
  for (int i = 0; i < 1500; ++i) deep += "d/";
  dir.write(deep + "x.py");
  dir.write("top.py");
  EXPECT_EQ(discover(dir, dir.path(), selector()), (Paths{deep + "x.py", "top.py"}));
}

}  // namespace
}  // namespace vorkel
