/*
 * Tests how changed Python files are found through git. Table tests cover C-style unquoting, the
 * mapping of repository paths onto the search directory, and the parsing of porcelain status
 * lines. A fixture builds a real temporary repository with every kind of change, and checks the
 * full call for several root forms, the file selector with discovery, a clean tree, and the error
 * text when git cannot run or finds no work tree.
 */
#include "scan/git_changed_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/os/child_process.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"
#include "scan/test_hooks.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Paths = std::vector<std::string>;

// The length counts both quotes and ends at the closing one, so the trailing " -> x" is ignored,
// giving 12. An octal escape needs three digits with the first from 0 to 3: "\47" is too short,
// "\400" is out of range, "\38x" has a bad digit, and "\000" keeps an embedded NUL byte.
TEST(GitChangedFiles, UnquotesCStyle) {
  struct Case {
    std::string text;
    std::optional<std::string> path;
    size_t length;
  } cases[] = {
      {R"("a b.py")", "a b.py", 8},
      {R"("a\"b\\c.py" -> x)", "a\"b\\c.py", 12},
      {R"("\a\b\t\n\v\f\r")", "\a\b\t\n\v\f\r", 16},
      {R"("caf\303\251.py")", "caf\xc3\xa9.py", 16},
      {R"("\377\000")", std::string("\xff\0", 2), 10},
      {R"("open)", std::nullopt, 0},
      {R"("bad\q")", std::nullopt, 0},
      {R"("\47")", std::nullopt, 0},
      {R"("\400")", std::nullopt, 0},
      {R"("\38x")", std::nullopt, 0},
      {R"(plain)", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    std::optional<UnquotedPath> unquoted = unquote_c_style(c.text);
    ASSERT_EQ(unquoted.has_value(), c.path.has_value()) << c.text;
    if (!unquoted) continue;
    EXPECT_EQ(unquoted->path, *c.path) << c.text;
    EXPECT_EQ(unquoted->length, c.length) << c.text;
  }
}

// Only whole components are stripped: "srcx" is not under "src", a search root of "/" keeps the
// repository directory as "r/a.py", and a trailing slash on the repository root gives the same
// result as none.
TEST(GitChangedFiles, RelativeChangedPathStripsWholeComponents) {
  struct Case {
    std::string repo, dir, path;
    std::optional<std::string> relative;
  } cases[] = {
      {"/r", "/r", "a.py", "a.py"},
      {"/r", "/r/src", "src/d/a.py", "d/a.py"},
      {"/r", "/r/src", "srcx/a.py", std::nullopt},
      {"/r", "/r/src", "a.py", std::nullopt},
      {"/r", "/", "a.py", "r/a.py"},
      {"/r/", "/r", "a.py", "a.py"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(relative_changed_path(c.repo, c.dir, c.path), c.relative) << c.path;
}

// Each line has two status characters and a space, so the path starts at byte 3. Deleted files
// count, unquoted renames split at the last arrow, a quoted side may contain an arrow, the ".py"
// check is case-sensitive, and lines shorter than four bytes are skipped.
TEST(GitChangedFiles, PorcelainLines) {
  struct Case {
    std::string line;
    Paths paths;
  } cases[] = {
      {"?? src/a.py\n", {"a.py"}},
      {" M src/d/a.py", {"d/a.py"}},
      {"A  src/a.py\r\n", {"a.py"}},
      {" D src/gone.py\n", {"gone.py"}},
      {"R  src/old.py -> src/new.py\n", {"new.py"}},
      // Unquoted, the last arrow separates the sides.
      {"C  src/a.py -> src/b -> src/c.py\n", {"c.py"}},
      {"R  src/new.py -> src/old.txt\n", {}},
      {"R  \"src/o ld.py\" -> \"src/n ew.py\"\n", {"n ew.py"}},
      {"R  \"src/caf\\303\\251.py\" -> src/plain.py\n", {"plain.py"}},
      {"R  src/plain.py -> \"src/caf\\303\\251.py\"\n", {"caf\xc3\xa9.py"}},
      {"R  \"src/x -> y.py\" -> \"src/z.py\"\n", {"z.py"}},
      {"R  \"src/z.py\" -> \"src/x -> y.py\"\n", {"x -> y.py"}},
      {"?? \"src/a\\\"b.py\"\n", {"a\"b.py"}},
      {"?? \"src/t\\tb.py\"\n", {"t\tb.py"}},
      {"?? \"src/back\\\\slash.py\"\n", {"back\\slash.py"}},
      {"?? \"src/bad\\q.py\"\n", {}},
      {"?? \"src/open.py\n", {}},
      {" M src/a.PY\n", {}},
      {" M src/a.pyc\n", {}},
      {" M src/a.py.txt\n", {}},
      {" M other/a.py\n", {}},
      {" M srcx/a.py\n", {}},
      {"?? a.py\n", {}},
      {"?? \n", {}},
      {"??\n", {}},
      {"\n", {}},
  };
  // Every case uses repository root "/r" and search directory "/r/src", so paths outside "src" are
  // dropped.
  for (const Case& c : cases) EXPECT_EQ(porcelain_paths(c.line, "/r", "/r/src"), c.paths) << c.line;

  // The path must start on a character of its own.
  EXPECT_THAT(porcelain_paths("\xc3\xa9\xc3\xa9src/a.py\n", "/r", "/r"), IsEmpty());
  // Here é takes bytes 0 and 1 and the space takes byte 2, so the path starts at 's'; in the line
  // above, byte 3 is a continuation byte and the whole line is skipped.
  EXPECT_THAT(porcelain_paths("\xc3\xa9 src/a.py\n", "/r", "/r"), ElementsAre("src/a.py"));
}

// The list must not depend on the line ends: duplicates such as b.py stay in git's order, and an
// extra trailing CR LF adds no entry.
TEST(GitChangedFiles, CrLfOutputGivesSameListInOrder) {
  std::string lf = " M src/b.py\n?? src/a.py\nR  src/c.py -> src/d.py\n M src/b.py\n?? src/e.py";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Paths expected = {"b.py", "a.py", "d.py", "b.py", "e.py"};
  EXPECT_EQ(porcelain_paths(lf, "/r", "/r/src"), expected);
  EXPECT_EQ(porcelain_paths(crlf, "/r", "/r/src"), expected);
  EXPECT_EQ(porcelain_paths(crlf + "\r\n", "/r", "/r/src"), expected);
}

// A repository with every kind of change, built fresh for each test.
class GitRepository : public ::testing::Test {
 protected:
  // Nine files are committed; then files are modified, one is deleted, two are renamed, one is
  // staged as new, and untracked files are added whose names git quotes. The notes.txt and UP.PY
  // changes fail the ".py" check, other/out.py lies outside src, and keep.py is unchanged.
  void SetUp() override {
    git({"init", "-q", "."});
    for (std::string name : {"src/keep.py", "src/mod.py", "src/gone.py", "src/old.py",
                             "src/old name.py", "src/my file.py", "src/notes.txt",
                             "src/UP.PY", "other/out.py"})
      repo_.write(name);
    git({"add", "-A"});
    git({"commit", "-q", "-m", "start"});

    for (std::string name : {"src/mod.py", "src/my file.py", "src/notes.txt", "src/UP.PY",
                             "other/out.py"})
      repo_.write(name, "y = 2\n");
    ::remove((repo_ / "src/gone.py").c_str());
    git({"mv", "src/old.py", "src/new.py"});
    git({"mv", "src/old name.py", "src/new name.py"});
    repo_.write("src/added.py");
    git({"add", "src/added.py"});
    repo_.write("src/newdir/deep/u.py");
    repo_.write("src/caf\xc3\xa9.py");
    repo_.write("src/a\"b.py");
    repo_.write("src/back\\slash.py");
  }

  void git(const std::vector<std::string>& arguments) {
    // The -c options pin the identity, signing and default branch, so the commands do not depend
    // on the user's git configuration.
    std::vector<std::string> full = {"-c", "user.name=t", "-c", "user.email=t@t",
                                     "-c", "commit.gpgsign=false", "-c", "init.defaultBranch=main"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    Result<ChildOutput> result = run_child_process("git", full, repo_.path());
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(result->success) << result->err;
  }

  // The changed files under src/, relative to it; deleted ones included.
  const Paths src_changes = {"mod.py",     "my file.py",       "gone.py",        "new.py",
                             "new name.py", "added.py",        "newdir/deep/u.py",
                             "caf\xc3\xa9.py", "a\"b.py",      "back\\slash.py"};

  // The temporary directory is the repository root for every command the fixture runs.
  test_files::TempDir repo_;
};

TEST_F(GitRepository, ListsChangedPythonFilesUnderTheSearchRoot) {
  Result<Paths> changed = git_changed_files(repo_ / "src");
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_THAT(*changed, UnorderedElementsAreArray(src_changes));

  // The same list for a root given with a trailing slash, through a link, or as a file.
  test_files::TempDir elsewhere;
  elsewhere.symlink(repo_ / "src", "link");
  // A trailing slash, a symlink from another directory, and a file root (changed or unchanged)
  // must all resolve to the same search directory, since a file root searches its parent
  // directory.
  for (const std::string& root :
       {repo_ / "src/", elsewhere / "link", repo_ / "src/mod.py", repo_ / "src/keep.py"}) {
    changed = git_changed_files(root);
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_THAT(*changed, UnorderedElementsAreArray(src_changes)) << root;
  }

  Paths whole = {"other/out.py"};
  for (const std::string& path : src_changes) whole.push_back("src/" + path);
  // From the repository root the paths keep their "src/" prefix, and other/out.py is included.
  changed = git_changed_files(repo_.path());
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_THAT(*changed, UnorderedElementsAreArray(whole));
}

TEST_F(GitRepository, BareFileNameRootIsRelativeToCurrentDirectory) {
  // A bare file name is resolved against the current directory, so its search directory is src.
  test_files::ScopedChdir inside(repo_ / "src");
  Result<Paths> changed = git_changed_files("keep.py");
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_THAT(*changed, UnorderedElementsAreArray(src_changes));
}

TEST_F(GitRepository, SelectorAndDiscoveryListOnlyExistingChangedFiles) {
  // Discovery keeps only changed files that still exist, so gone.py is absent; the expected full
  // paths are listed in byte order.
  Result<FileSelector> selector = build_file_selector(repo_ / "src", {}, {}, true);
  ASSERT_TRUE(selector.ok()) << selector.error();
  Result<Paths> files = discover_files(repo_ / "src", *selector);
  ASSERT_TRUE(files.ok()) << files.error();
  Paths expected;
  for (std::string name : {"a\"b.py", "added.py", "back\\slash.py", "caf\xc3\xa9.py", "mod.py",
                           "my file.py", "new name.py", "new.py", "newdir/deep/u.py"})
    expected.push_back(repo_ / "src/" + name);
  EXPECT_EQ(*files, expected);
}

TEST_F(GitRepository, CleanWorkTreeSelectsNothing) {
  // After everything is committed, status reports nothing, and the selector then selects no files
  // at all, rather than falling back to every file.
  git({"add", "-A"});
  git({"commit", "-q", "-m", "all"});
  Result<Paths> changed = git_changed_files(repo_.path());
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_THAT(*changed, IsEmpty());

  Result<FileSelector> selector = build_file_selector(repo_.path(), {}, {}, true);
  ASSERT_TRUE(selector.ok()) << selector.error();
  Result<Paths> files = discover_files(repo_.path(), *selector);
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_THAT(*files, IsEmpty());
}

TEST(GitChangedFiles, OutsideAWorkTree) {
  test_files::TempDir plain;
  plain.write("a.py");
  // Git starts but fails in a plain directory, whether the root is the directory or a file in it,
  // so both give the work tree message.
  for (const std::string& root : {plain.path(), plain / "a.py"}) {
    Result<Paths> changed = git_changed_files(root);
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error(), "`--changed` requires a Git working tree");
  }
}

TEST(GitChangedFiles, MissingSearchDirectoryCannotRunGit) {
  test_files::TempDir plain;
  // The child cannot start in a directory that does not exist, so the error is the launch failure
  // with the OS text, not the work tree message.
  Result<Paths> changed = git_changed_files(plain / "missing");
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), "could not run git: No such file or directory (os error 2)");
}

TEST(GitChangedFiles, ResolvesSearchDirectory) {
  test_files::TempDir dir;
  dir.mkdir("a/b");
  dir.symlink("a/b", "link");
  // The expected value uses realpath because the temporary directory itself may sit behind a link;
  // "link/../b/." goes through link to a/b, up to a, back to a/b.
  char* real = realpath(dir.path().c_str(), nullptr);
  std::string canonical = real;
  free(real);
  Result<std::string> resolved = resolve_search_directory(dir / "link/../b/.");
  ASSERT_TRUE(resolved.ok()) << resolved.error();
  EXPECT_EQ(*resolved, canonical + "/a/b");

  // A name with a non-UTF-8 byte shows in the message with U+FFFD in its place.
  resolved = resolve_search_directory(dir / "gone\xff");
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error(), "could not resolve search path " + (dir / "gone\xef\xbf\xbd") +
                                  ": No such file or directory (os error 2)");
}

TEST(GitChangedFiles, NoGitOnSearchPath) {
  test_files::TempDir empty;
  std::string saved = getenv("PATH") ? getenv("PATH") : "";
  // PATH points at an empty directory so git cannot be found; it is restored before the assertions
  // so a failing check does not leave PATH changed for later tests.
  setenv("PATH", empty.path().c_str(), 1);
  Result<Paths> changed = git_changed_files(empty.path());
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), "could not run git: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorkel
