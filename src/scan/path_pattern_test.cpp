/*
 * Checks globs against normalized path text, the error for a pattern the engine refuses, and the
 * order of the default excludes.
 */
#include "scan/path_pattern.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace vorkel {
namespace {

// Compiles the pattern alone and searches the normalized path; a compile failure fails the test
// and counts as no match.
bool matches(const std::string& pattern, const std::string& path) {
  Result<std::vector<Regex>> compiled = compile_path_patterns({pattern});
  EXPECT_TRUE(compiled.ok()) << pattern;
  // The path has backslashes made slashes and non-UTF-8 bytes made U+FFFD, so a backslash in a
  // pattern never matches, while U+FFFD in a pattern matches a \xff byte.
  return compiled.ok() && regex_search(*compiled->front(), normalize_path_text(path));
}

// Brackets and braces are literal, matching is case-sensitive, and ./ or / is not stripped.
// Because the regex is anchored at both ends, a search matches only the whole text.
TEST(PathPattern, MatchesWholePathText) {
  struct Case {
    std::string pattern, path;
    bool match;
  } cases[] = {
      {"*.py", "a.py", true},
      {"*.py", "d/a.py", false},
      {"*.py", ".py", true},
      {"**/*.py", "a.py", true},
      {"**/*.py", "d/a.py", true},
      {"**/*.py", "d/e/a.py", true},
      {"**/*.py", "a.pyc", false},
      {"d/**", "d/a.py", true},
      {"d/**", "d/e/a.py", true},
      {"d/**", "d", false},
      {"d/**", "d/", true},
      {"d/**", "xd/a.py", false},
      {"**", "a/b/c.py", true},
      {"**", "", true},
      {"?.py", "a.py", true},
      {"?.py", "\xc3\xa9.py", true},          // one two-byte letter
      {"?.py", "\xf0\x9f\x98\x80.py", true},  // one four-byte character
      {"?.py", "ab.py", false},
      {"?.py", ".py", false},
      {"a?b.py", "a/b.py", false},
      {"[ab].py", "[ab].py", true},
      {"[ab].py", "a.py", false},
      {"a.py", "axpy", false},
      {"{a,b}.py", "{a,b}.py", true},
      {"{a,b}.py", "a.py", false},
      {"a+(b)|c^$.py", "a+(b)|c^$.py", true},
      {"a\\d.py", "a\\d.py", false},  // the path's backslash is a slash by then
      {"a/d.py", "a\\d.py", true},
      {"", "", true},
      {"", "a.py", false},
      {"./a.py", "a.py", false},
      {"/a.py", "a.py", false},
      {"*.PY", "a.py", false},
      {"**/x.py", "x.py", true},
      {"***/x.py", "x.py", false},
      {"***/x.py", "a/b/x.py", true},
      // A line feed is crossed by a star or a question mark but not by two stars.
      {"*.py", "a\nb.py", true},
      {"a?b.py", "a\nb.py", true},
      {"**", "a\nb.py", false},
      {"**/*.py", "d\ne/a.py", false},
      // Bytes that are not UTF-8 are matched as U+FFFD.
      {"d?.py", "d\xff.py", true},
      {"d\xef\xbf\xbd/*.py", "d\xff/a.py", true},
      {"d?.py", "d\xe2\x82.py", true},
      {"**/target/**", "target/", true},
      {"**/target/**", "a/target/b.py", true},
      {"**/target/**", "target", false},
      {"**/target/**", "mytarget/a.py", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matches(c.pattern, c.path), c.match) << "pattern `" << c.pattern << "` path `" << c.path << "`";
}

TEST(PathPattern, PatternTooLargeNamesPatternAsTyped) {
  // Each question mark becomes a UTF-8 aware class; enough of them exceed the engine's
  // program size limit.
  std::string huge(150000, '?');
  // The first pattern compiles, so the error comes from the second. It quotes that pattern as
  // typed and ends with the engine's own text for its translation.
  Result<std::vector<Regex>> compiled = compile_path_patterns({"ok/*.py", huge + ".py"});
  ASSERT_FALSE(compiled.ok());
  Result<Regex> engine = compile_regex(glob_to_regex(huge + ".py"));
  ASSERT_FALSE(engine.ok());
  EXPECT_EQ(compiled.error(), "invalid path pattern `" + huge + ".py`: " + engine.error());
}

// Pins the list's order, since these patterns are applied ahead of the caller's excludes.
TEST(PathPattern, DefaultExcludesInOrder) {
  EXPECT_EQ(std::vector<std::string_view>(kDefaultExcludes.begin(), kDefaultExcludes.end()),
            (std::vector<std::string_view>{"**/.git/**", "**/target/**", "**/.venv/**",
                                           "**/venv/**", "**/__pycache__/**",
                                           "**/.vorkel-cache.json"}));
}

}  // namespace
}  // namespace vorkel
