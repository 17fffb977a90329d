#include "findings/suppression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorkel {
namespace {

// One line on its own: the node marker read on the node's row, the file marker on any.
bool node_marker_covers(std::string_view line, std::string_view rule_id) {
  return node_is_suppressed({line}, 0, rule_id);
}
bool file_marker_covers(std::string_view line, std::string_view rule_id) {
  return file_ignores_rule({line}, rule_id);
}

TEST(SuppressionMarker, NodeMarker) {
  struct Case {
    std::string line;
    const char* rule_id;
    bool expected;
  };
  const Case cases[] = {
      {"print(x)  # vorkel: ignore", "no-print", true},
      {"print(x)  # vorkel: ignore   \t", "any-rule", true},
      {"print(x)  # vorkel: ignore\xe2\x80\x83", "any-rule", true},  // trailing em space
      {"print(x)  # vorkel: ignore no-print", "no-print", true},
      {"print(x)  # vorkel: ignore other-rule", "no-print", false},
      {"print(x)  # vorkel: ignore a,no-print", "no-print", true},
      {"print(x)  # vorkel: ignore a, \t,,no-print b", "no-print", true},
      {"print(x)  # vorkel: ignore\tno-print", "no-print", true},
      {"print(x)  # vorkel: ignore: no-print", "no-print", true},
      {"print(x)  # vorkel: ignoreall", "no-print", false},
      {"print(x)  # vorkel: ignorex", "x", true},
      {"print(x)  # vorkel:ignore", "no-print", false},
      {"print(x)  # Vorkel: ignore", "no-print", false},
      {"print(x)  # vorkel: ignore no-print.", "no-print", false},
      {"print(x)  # vorkel: ignore no-print;other", "no-print", false},
      {"print(x)", "no-print", false},
      {"", "no-print", false},
      // Inside a string literal the marker counts just the same.
      {"s = 'vorkel: ignore'", "no-print", false},
      {"s = 'vorkel: ignore no-print, x'", "no-print", true},
      // Only the first occurrence counts: the items come from the rest after the string's
      // marker (word', #, vorkel:, ignore), so the bare comment marker covers nothing more.
      {"s = 'vorkel: ignore word'  # vorkel: ignore", "no-print", false},
      {"s = 'vorkel: ignore word'  # vorkel: ignore", "word'", true},
      // The file marker starts with the node marker and leaves a rest with a hyphen.
      {"# vorkel: ignore-file", "no-print", false},
      {"# vorkel: ignore-file", "-file", true},
      // ...whose later items are ids like any others.
      {"# vorkel: ignore-file no-print", "no-print", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(node_marker_covers(c.line, c.rule_id), c.expected)
        << c.line << " / " << c.rule_id;
}

TEST(SuppressionMarker, FileMarker) {
  struct Case {
    std::string line;
    const char* rule_id;
    bool expected;
  };
  const Case cases[] = {
      {"# vorkel: ignore-file", "no-print", true},
      {"# vorkel: ignore-file no-print", "no-print", true},
      {"# vorkel: ignore-file other", "no-print", false},
      {"# vorkel: ignore-file,no-print", "no-print", true},
      {"# vorkel: ignore", "no-print", false},
      {"# vorkel: ignore-files", "no-print", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file_marker_covers(c.line, c.rule_id), c.expected)
        << c.line << " / " << c.rule_id;
}

TEST(SourceLines, CutsAtLineFeedsDroppingTheCarriageReturnBeforeThem) {
  struct Case {
    std::string source;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc\r", {"a\rb", "c\r"}},
      {"a\r\r\nb", {"a\r", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(source_lines(c.source), c.lines) << c.source;
}

TEST(Suppression, NodeLineAndTheLineAbove) {
  std::vector<std::string_view> lines = source_lines(
      "f()  # vorkel: ignore\n"  // row 0
      "g()\n"                    // row 1
      "h()\n"                    // row 2
      "# vorkel: ignore r1, r2\n"
      "k()\n");                  // row 4
  struct Case {
    uint32_t row;
    const char* rule_id;
    bool expected;
  };
  const Case cases[] = {
      {0, "r1", true},  {1, "r1", true},  {2, "r1", false}, {4, "r1", true},
      {4, "r2", true},  {4, "r3", false}, {3, "r3", false}, {5, "r1", false},
      {6, "r1", false}, {60, "r1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(node_is_suppressed(lines, c.row, c.rule_id), c.expected)
        << "row " << c.row << " " << c.rule_id;

  // A node on row 0 looks at row 0 only.
  std::vector<std::string_view> below = source_lines("f()\n# vorkel: ignore\n");
  EXPECT_FALSE(node_is_suppressed(below, 0, "r1"));
  EXPECT_TRUE(node_is_suppressed(below, 1, "r1"));
}

TEST(Suppression, FileMarkerOnAnyLine) {
  std::vector<std::string_view> lines =
      source_lines("import os\nx = 1\n# vorkel: ignore-file only-this\n");
  EXPECT_TRUE(file_ignores_rule(lines, "only-this"));
  EXPECT_FALSE(file_ignores_rule(lines, "another"));
  EXPECT_TRUE(file_ignores_rule(source_lines("x = 1\r\n# vorkel: ignore-file\r\ny = 2"), "any"));
  EXPECT_FALSE(file_ignores_rule(source_lines("x = 1  # vorkel: ignore\n"), "any"));
}

}  // namespace
}  // namespace vorkel
