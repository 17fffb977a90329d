#include "base/regex/word_boundary.h"

#include <gtest/gtest.h>

#include <string>

#include "base/regex/char_sets.h"

namespace vorkel {
namespace {

// What stands on either side of a gap: the edge of the text, a line feed, an ASCII word
// character, another word character, or anything else.
enum Side { kEdge, kLineFeed, kAsciiWord, kOtherWord, kOther };

// The marker of a gap, 5 * (the side before) + (the side after), counted over 0x02-0x08 and
// then 0x0E-0x1F.
char marker(Side before, Side after) {
  int index = 5 * before + after;
  return static_cast<char>(index < 7 ? 0x02 + index : 0x0E + index - 7);
}

TEST(MarkText, EveryGapCarriesItsFacts) {
  EXPECT_EQ(mark_text("a\n", 1), marker(kEdge, kAsciiWord) + std::string("a") +
                                     marker(kAsciiWord, kLineFeed) + "\n" +
                                     marker(kLineFeed, kEdge));
  EXPECT_EQ(mark_text("", 3), std::string(3, marker(kEdge, kEdge)));
  // Letters with accents, combining marks and other scripts' digits are word characters.
  EXPECT_EQ(mark_text("e\u0301\u0663", 1),
            marker(kEdge, kAsciiWord) + std::string("e") + marker(kAsciiWord, kOtherWord) +
                "\u0301" + marker(kOtherWord, kOtherWord) + "\u0663" + marker(kOtherWord, kEdge));
  EXPECT_EQ(mark_text("-\U0001F600", 2), std::string(2, marker(kEdge, kOther)) + "-" +
                                             std::string(2, marker(kOther, kOther)) +
                                             "\U0001F600" + std::string(2, marker(kOther, kEdge)));
  // Joined by a zero width joiner, two emoji are no word characters, but the joiner is.
  EXPECT_EQ(mark_text("\u200d-", 1), marker(kEdge, kOtherWord) + std::string("\u200d") +
                                         marker(kOtherWord, kOther) + "-" +
                                         marker(kOther, kEdge));
}

// A text character that could be read as a marker or as the escape is escaped itself.
TEST(MarkText, ReservedCharactersAreEscaped) {
  EXPECT_EQ(mark_text("\x01\x0E\x1F\x0D\x08", 1),
            marker(kEdge, kOther) + std::string("\x01" "00") + marker(kOther, kOther) +
                "\x01" "08" + marker(kOther, kOther) + "\x01" "25" + marker(kOther, kOther) +
                "\r" + marker(kOther, kOther) + "\x01" "07" + marker(kOther, kEdge));
  // Bytes that are no UTF-8 pass unchanged and count as no word character.
  EXPECT_EQ(mark_text("a\xff", 1), marker(kEdge, kAsciiWord) + std::string("a") +
                                       marker(kAsciiWord, kOther) + "\xff" +
                                       marker(kOther, kEdge));
}

TEST(MarkText, WordCharacters) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'\u00e9', U'\u0301', U'\u0663', U'\u203f', U'\u65e5',
                     U'\u2160', U'\u3007', U'\u16ee', U'\u24b6', U'\u200c', U'\u200d'})
    EXPECT_TRUE(is_word_character(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'-', U' ', U'\n', U'\u00b2', U'\u3000', U'\U0001F600', U'\x17', U'\u00bd'})
    EXPECT_FALSE(is_word_character(c)) << static_cast<unsigned>(c);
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
    MarkedPattern marked = mark_pattern(pattern, {});
    EXPECT_EQ(marked.marker_copies, copies) << pattern;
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
    EXPECT_EQ(mark_pattern(pattern, {}).pattern, mark_pattern(same, {}).pattern) << pattern;
  }
}

}  // namespace
}  // namespace vorkel
