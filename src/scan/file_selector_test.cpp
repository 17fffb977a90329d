/*
 * Tests FileSelector as build_file_selector makes it with `changed` off: default excludes at any
 * depth, AND across include groups with excludes overriding them, the change list compared by
 * normalized text, which step's error is reported first, and the order of the compiled excludes.
 * The selector helper keeps a failed build from stopping a table: it records the failure and goes
 * on with an empty selector.
 */
#include "scan/file_selector.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace vorkel {
namespace {

using Groups = std::vector<std::vector<std::string>>;
using Patterns = std::vector<std::string>;

FileSelector selector(const Groups& includes, const Patterns& excludes = {}) {
  // With `changed` false no git lookup happens, so these tests need no working tree.
  Result<FileSelector> built = build_file_selector(".", includes, excludes, false);
  EXPECT_TRUE(built.ok()) << built.error();
  // After a failure the empty FileSelector has no groups and no excludes, so the remaining cases
  // still run and report their own results.
  return built.ok() ? std::move(*built) : FileSelector{};
}

// Default excludes match whole path components: target/a.py and src/target/a.py are dropped, while
// target.py, targets/a.py and my.venv/a.py are kept.
TEST(FileSelector, DefaultExcludesHoldAtAnyDepth) {
  FileSelector plain = selector({});
  struct Case {
    std::string path;
    bool selected;
  } cases[] = {
      {"a.py", true},
      {"target/a.py", false},
      {"src/target/a.py", false},
      {".venv/lib/a.py", false},
      {"x/venv/a.py", false},
      {"pkg/__pycache__/a.py", false},
      {".git/hooks/a.py", false},
      {"a/b/.git/a.py", false},
      {".vorkel-cache.json", false},
      {"d/.vorkel-cache.json", false},
      {"target.py", true},
      {"targets/a.py", true},
      {"venv.py", true},
      {"my.venv/a.py", true},
      {"d/.vorkel-cache.json.py", true},
      {"src\\target\\a.py", false},  // backslashes are slashes
  };
  // is_selected normalizes each raw path first, which is why "src\\target\\a.py" is caught by the
  // same exclude as "src/target/a.py".
  for (const Case& c : cases) EXPECT_EQ(is_selected(plain, c.path), c.selected) << c.path;
}

TEST(FileSelector, EveryNonEmptyGroupMustMatchAndExcludesWin) {
  struct Case {
    Groups includes;
    Patterns excludes;
    std::string path;
    bool selected;
  } cases[] = {
      {{}, {}, "any/where.py", true},
      {{{}}, {}, "any/where.py", true},
      {{{}, {}}, {}, "any/where.py", true},
      {{{""}}, {}, "a.py", false},
      {{{"src/**"}}, {}, "src/a.py", true},
      {{{"src/**"}}, {}, "lib/a.py", false},
      {{{"src/**", "lib/**"}}, {}, "lib/a.py", true},
      {{{"src/**"}, {"**/test_*.py"}}, {}, "src/test_a.py", true},
      {{{"src/**"}, {"**/test_*.py"}}, {}, "src/a.py", false},
      {{{"src/**"}, {"**/test_*.py"}}, {}, "lib/test_a.py", false},
      {{{}, {"**/test_*.py"}}, {}, "lib/test_a.py", true},
      {{{"src/**"}}, {"src/gen/**"}, "src/gen/a.py", false},
      {{{"src/gen/a.py"}}, {"**/gen/**"}, "src/gen/a.py", false},
      {{}, {"*.py"}, "a.py", false},
      {{}, {"*.py"}, "d/a.py", true},
      {{{"d/*.py"}}, {}, "d\\a.py", true},
      {{{"d?/*.py"}}, {}, "d\xff/a.py", true},
  };
  // Each case builds its own selector from its include groups and excludes.
  for (const Case& c : cases) EXPECT_EQ(is_selected(selector(c.includes, c.excludes), c.path), c.selected) << c.path;
}

TEST(FileSelector, ChangeListRestrictsSelection) {
  FileSelector s = selector({{"**/*.py"}}, {"skip/**"});
  // The list is set directly rather than taken from git; the backslash and the non-UTF-8 entry
  // check that lookups use normalized texts.
  s.changed.emplace(std::vector<std::string>{"b.py", "d/c.py", "skip/x.py", "w\\in.py", "n\xff.py"});
  struct Case {
    std::string path;
    bool selected;
  } cases[] = {
      {"b.py", true},      {"d/c.py", true},   {"a.py", false},       {"d/b.py", false},
      {"skip/x.py", false},  // excludes still win
      {"w/in.py", true},     // compared as path texts
      {"n\xfe.py", true},    // both are U+FFFD in the path text
      {"B.py", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_selected(s, c.path), c.selected) << c.path;

  // An empty change list rejects even a path that the includes accept.
  s.changed.emplace(std::vector<std::string>{});
  EXPECT_FALSE(is_selected(s, "b.py"));
}

// Each build is missing one more fault than the one before, so the expected error moves from the
// include patterns to the excludes and then to git.
TEST(FileSelector, IncludeErrorsComeBeforeExcludeErrorsBeforeGit) {
  // A pattern this long fails to compile; the TempDir lies outside any git tree, so the git step
  // fails too.
  std::string huge(150000, '?');
  test_files::TempDir outside_git;
  Result<FileSelector> built =
      build_file_selector(outside_git.path(), {{"ok"}, {"a" + huge}}, {"b" + huge}, true);
  ASSERT_FALSE(built.ok());
  EXPECT_TRUE(built.error().starts_with("invalid path pattern `a???")) << built.error().substr(0, 40);

  built = build_file_selector(outside_git.path(), {{"ok"}}, {"b" + huge}, true);
  ASSERT_FALSE(built.ok());
  EXPECT_TRUE(built.error().starts_with("invalid path pattern `b???")) << built.error().substr(0, 40);

  built = build_file_selector(outside_git.path(), {{"ok"}}, {"ok"}, true);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), "`--changed` requires a Git working tree");
}

// Six defaults at positions 0 to 5 plus the caller's two give eight; index 0 matches .git paths
// and index 5 the cache file.
TEST(FileSelector, DefaultsComeFirstThenCallersExcludes) {
  FileSelector s = selector({}, {"a/**", "b/**"});
  ASSERT_EQ(s.excludes.size(), 8u);
  EXPECT_TRUE(regex_search(*s.excludes[0], ".git/x"));
  EXPECT_TRUE(regex_search(*s.excludes[5], ".vorkel-cache.json"));
  EXPECT_TRUE(regex_search(*s.excludes[6], "a/x"));
  EXPECT_TRUE(regex_search(*s.excludes[7], "b/x"));
  EXPECT_FALSE(s.changed);
}

}  // namespace
}  // namespace vorkel
