/*
 * Checks the path helpers against tables of inputs and expected results, naming the failing input
 * in each message.
 */
#include "base/path_components.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorkel {
namespace {

TEST(PathComponents, JoinParentAndName) {
  EXPECT_EQ(join_path("", "a.py"), "a.py");
  EXPECT_EQ(join_path("src", "a.py"), "src/a.py");
  EXPECT_EQ(join_path("src/", "a.py"), "src/a.py");
  EXPECT_EQ(join_path("/repo", "/abs.py"), "/abs.py");

  struct Case {
    std::string path, parent;
  } cases[] = {
      {"a.py", ""},  {"./a.py", "."},   {"/a.py", "/"},  {"d/e/a.py", "d/e"},
      {"d/a.py/", "d"}, {"d//a.py", "d"}, {"/", "/"},
  };
  // "./a.py" keeps "." as its parent because parent_path works on the text, while "d/a.py/"
  // ignores its trailing slash.
  for (const Case& c : cases) EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
}

TEST(PathComponents, ExtensionIsTextAfterLastDotOfName) {
  struct Case {
    std::string path;
    std::optional<std::string_view> extension;
  } cases[] = {
      {"a.py", "py"},       {"d.x/a.py", "py"}, {".hidden.py", "py"}, {".py", std::nullopt},
      {"a.PY", "PY"},       {"a.py.txt", "txt"}, {"d.py/a", std::nullopt}, {"a.", ""},
      {"..py", "py"},       {"noext", std::nullopt},
  };
  // ".py" has its only dot at 0, so it has no extension; "..py" has its last dot at 1 and gives
  // "py"; "a." gives an empty extension, which differs from none.
  for (const Case& c : cases) EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
}

TEST(PathComponents, StripPrefixByWholeComponents) {
  struct Case {
    std::string path, base;
    std::optional<std::string> rest;
  } cases[] = {
      {"src/a.py", "src", "a.py"},
      {"src/a.py", "src/", "a.py"},
      {"./a.py", ".", "a.py"},
      {"a.py", "", "a.py"},
      {"src//d/./a.py", "src", "d/a.py"},
      {"/repo/src/a.py", "/repo", "src/a.py"},
      {"/repo/src", "/repo/src", ""},
      // A shared text prefix is not a shared component.
      {"srcx/a.py", "src", std::nullopt},
      {"/repo/a.py", "/repo/src", std::nullopt},
      {"a.py", "/repo", std::nullopt},
  };
  // "./a.py" and "." share the leading component ".", leaving "a.py"; stripping "/repo/src" from
  // itself leaves "" rather than none.
  for (const Case& c : cases)
    EXPECT_EQ(strip_path_prefix(c.path, c.base), c.rest) << c.path << " - " << c.base;
}

TEST(PathComponents, OrderComparesComponentsNotBytes) {
  std::vector<std::string> paths = {"r/d.py", "r/d-e.py", "r/d/x.py", "r/d/b/z.py",
                                    "r/D.py", "r/d\xff.py", "r/d/a.py"};
  std::sort(paths.begin(), paths.end(), path_components_less);
  // Component "d" is a prefix of "d-e.py" and so sorts first, which puts every "r/d/..." path
  // before "r/d-e.py". '-' is below '.', and the byte 0xff compares as unsigned and comes last;
  // "D" sorts before "d".
  EXPECT_EQ(paths, (std::vector<std::string>{"r/D.py", "r/d/a.py", "r/d/b/z.py", "r/d/x.py",
                                             "r/d-e.py", "r/d.py", "r/d\xff.py"}));
  // Repeated and trailing slashes add no components, so neither way of writing the path is less.
  EXPECT_FALSE(path_components_less("a/b", "a//b/"));
  EXPECT_FALSE(path_components_less("a//b/", "a/b"));
  EXPECT_TRUE(path_components_less("a", "a/b"));
}

}  // namespace
}  // namespace vorkel
