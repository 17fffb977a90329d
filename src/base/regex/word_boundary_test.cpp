#include "base/regex/word_boundary.h"

#include <gtest/gtest.h>

#include <string>

#include "base/regex/word_boundary_internal.h"

namespace vorkel {
namespace {

// The marker of a gap: 0x0E + 9 * (word boundary) + 3 * start + end, start 2 at the start of
// the text and 1 after a line feed, end 2 at the end of the text and 1 before a line feed.
char marker(bool boundary, int start, int end) {
  return static_cast<char>(0x0E + 9 * boundary + 3 * start + end);
}

TEST(MarkText, EveryGapCarriesItsFacts) {
  std::string expected;
  expected += marker(true, 2, 0) + std::string("a") + marker(true, 0, 1) + "\n" +
              marker(false, 1, 2);
  EXPECT_EQ(mark_text("a\n", 1), expected);

  EXPECT_EQ(mark_text("", 3), std::string(3, marker(false, 2, 2)));
  // Letters with accents, combining marks and other scripts' digits are word characters.
  EXPECT_EQ(mark_text("e\u0301\u0663", 1), marker(true, 2, 0) + std::string("e") +
                                              marker(false, 0, 0) + "\u0301" +
                                              marker(false, 0, 0) + "\u0663" + marker(true, 0, 2));
  EXPECT_EQ(mark_text("-\U0001F600", 2), std::string(2, marker(false, 2, 0)) + "-" +
                                             std::string(2, marker(false, 0, 0)) + "\U0001F600" +
                                             std::string(2, marker(false, 0, 2)));
}

// A text character that could be read as a marker or as the escape is escaped itself.
TEST(MarkText, ReservedCharactersAreEscaped) {
  EXPECT_EQ(mark_text("\x01\x0E\x1F\x0D", 1),
            marker(false, 2, 0) + std::string("\x01" "00") + marker(false, 0, 0) + "\x01" "01" +
                marker(false, 0, 0) + "\x01" "18" + marker(false, 0, 0) + "\r" +
                marker(false, 0, 2));
  // Bytes that are no UTF-8 pass unchanged and count as no word character.
  EXPECT_EQ(mark_text("a\xff", 1), marker(true, 2, 0) + std::string("a") + marker(true, 0, 0) +
                                       "\xff" + marker(false, 0, 2));
}

TEST(MarkText, WordCharacters) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'\u00e9', U'\u0301', U'\u0663', U'\u203f', U'\u65e5'})
    EXPECT_TRUE(is_word_character(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'-', U' ', U'\n', U'\u00b2', U'\u3000', U'\U0001F600', U'\x17'})
    EXPECT_FALSE(is_word_character(c)) << static_cast<unsigned>(c);
}

TEST(MarkPattern, OnlyBoundariesOutsideClassesAndQuotesCount) {
  for (std::string_view pattern : {R"(\bx)", R"(a\B)", R"((?:\b)*)", R"(\Q\E\b)"})
    EXPECT_TRUE(has_word_boundary(pattern)) << pattern;
  for (std::string_view pattern : {R"(\\b)", R"(\Q\b\E)", R"([\x08])", "^a$", R"(\A\z)"})
    EXPECT_FALSE(has_word_boundary(pattern)) << pattern;
}

TEST(MarkPattern, SingleBytesAreNotRewritten) {
  EXPECT_FALSE(mark_pattern(R"(\b\C)").has_value());
  EXPECT_TRUE(mark_pattern(R"(\b.)").has_value());
}

// A gap holds a copy for each assertion a path between two characters can meet, and one
// for the start of an unanchored match; a run of assertions with nothing consumed between
// them counts once.
TEST(MarkPattern, MarkerCopies) {
  const std::pair<std::string_view, size_t> cases[] = {
      {R"(x\b)", 1},          {R"(\bx)", 2},           {R"(\bx\b)", 2},
      {R"(x\b\By)", 1},       {R"((?:\b){3}x)", 2},    {R"((?:\bx){1000})", 2},
      {R"((?:\b|^)+x)", 2},   {R"(x(?:\b\B)*y)", 1},   {R"(x(?:\b$)?)", 1},
      {R"(a|\b\b\b)", 2},     {R"(x(?:\bx)*\b)", 1},   {R"(x(?:\b(?:y|\B))*z)", 2},
      {R"(\b{1000}x)", 2},    {R"(x\b{2,}(?:\B|\b)+)", 1},
      // Only what may consume nothing stands between these assertions.
      {R"(x(?:y?\b){3})", 3}, {R"(\b(?:x?\b){3})", 5},
  };
  for (const auto& [pattern, copies] : cases) {
    std::optional<MarkedPattern> marked = mark_pattern(pattern);
    ASSERT_TRUE(marked) << pattern;
    EXPECT_EQ(marked->marker_copies, copies) << pattern;
  }
}

// A run of assertions is rewritten as the single assertion it amounts to.
TEST(MarkPattern, RunsOfAssertionsAreOneAssertion) {
  std::string ten_runs;
  for (int k = 0; k < 10; ++k) ten_runs += R"((?:\b{1000}))";
  const std::pair<std::string, std::string_view> cases[] = {
      {R"(\b{1000}x)", R"(\bx)"},
      {ten_runs + "x", R"(\bx)"},
      {R"((?:\b|\b\b)+(?:(?:\b)){2,5}x)", R"(\bx)"},
      {R"(\b(?:\B|$)x)", R"(\b$x)"},
      {R"((?:\b|\B)x)", "x"},
      {R"(\b?\B{0}(?:\b\B)*x)", "x"},
      {R"((?P<n>\b)x(?:)y)", R"(\bxy)"},
      {R"(x(?i)\b(?-i)\B*\by)", R"(x(?i)(?-i)\by)"},
      {R"((?m:^)\b(?:$|\B)x)", R"((?m:^)\b$x)"},
  };
  for (const auto& [pattern, same] : cases) {
    std::optional<MarkedPattern> marked = mark_pattern(pattern);
    std::optional<MarkedPattern> expected = mark_pattern(same);
    ASSERT_TRUE(marked && expected) << pattern;
    EXPECT_EQ(marked->pattern, expected->pattern) << pattern;
  }
}

}  // namespace
}  // namespace vorkel
