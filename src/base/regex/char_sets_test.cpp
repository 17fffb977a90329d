/*
 * Checks the character sets against ICU and RE2 directly. The Perl classes, compiled through
 * compile_regex, are compared with ICU's properties at every code point. The class closure of
 * CaseFolding and RE2's own (?i) folding of a literal are both compared with groups built from
 * u_foldCase. ascii_class is checked on sample members, exact sizes and an unknown name.
 */
#include "base/regex/char_sets.h"

#include <gtest/gtest.h>
#include <re2/re2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <map>
#include <set>
#include <string>

#include "base/regex/regex.h"
#include "base/regex/tokens.h"

namespace vorkel {
namespace {

// U8_APPEND_UNSAFE checks no bounds and writes one to four bytes, so `c` must be a valid
// non-surrogate code point; U+20AC, for example, gives the three bytes E2 82 AC.
std::string utf8(UChar32 c) {
  char buffer[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  return std::string(buffer, static_cast<size_t>(length));
}

// UTF-8 has no encoding for these, so the loops that build text skip them.
bool is_surrogate(UChar32 c) { return c >= 0xD800 && c <= 0xDFFF; }

// \w, \d and \s and the characters word boundaries follow, over every code point, against
// ICU's own properties.
TEST(RegexCharSets, PerlClassesAreIcusSets) {
  Result<Regex> word = compile_regex(R"(^\w$)");
  Result<Regex> digit = compile_regex(R"(^\d$)");
  Result<Regex> space = compile_regex(R"(^\s$)");
  ASSERT_TRUE(word.ok() && digit.ok() && space.ok());
  // Beyond Alphabetic and Join_Control, \w takes every Mark category plus Nd and Pc, tested
  // together as one mask.
  constexpr uint32_t kWordCategories = U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (is_surrogate(c)) continue;
    std::string text = utf8(c);
    bool is_word = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                   (U_GET_GC_MASK(c) & kWordCategories) != 0 ||
                   u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
    // Word boundaries follow is_word_character, so it must agree with the compiled \w as well as
    // with ICU.
    ASSERT_EQ(regex_search(**word, text), is_word) << std::hex << c;
    ASSERT_EQ(is_word_character(static_cast<char32_t>(c)), is_word) << std::hex << c;
    ASSERT_EQ(regex_search(**digit, text), u_charType(c) == U_DECIMAL_DIGIT_NUMBER) << std::hex << c;
    ASSERT_EQ(regex_search(**space, text), u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0)
        << std::hex << c;
  }
}

// The characters that ICU's simple case folding maps alike, each group as a set.
std::map<UChar32, std::set<UChar32>> simple_folding_groups() {
  std::map<UChar32, std::set<UChar32>> groups;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    // Only characters that fold to another start or join a group, and the fold target is added
    // too: 'K', 'k' and the Kelvin sign U+212A end up as one group keyed by 'k'.
    UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (folded == c) continue;
    groups[folded].insert(c);
    groups[folded].insert(folded);
  }
  return groups;
}

// A case-insensitive literal is left to RE2's own folding and a class is closed with ICU's:
// both must be the same simple case folding. Every character that folds with another must
// match exactly the characters of its group, and no character outside the groups may match
// one inside them.
TEST(RegexCharSets, CaseFoldingAgreesWithTheEngine) {
  std::map<UChar32, std::set<UChar32>> groups = simple_folding_groups();
  // Keeps the loops below from passing trivially on few or no groups.
  ASSERT_GT(groups.size(), 1000u);
  std::string all_folding;
  icu::UnicodeSet folding_set;
  for (const auto& [folded, members] : groups) {
    for (UChar32 c : members) {
      all_folding += utf8(c);
      folding_set.add(c);
    }
  }
  RE2::Options options;
  options.set_log_errors(false);
  CaseFolding folding;
  for (const auto& [folded, members] : groups) {
    for (UChar32 c : members) {
      RE2 literal("(?i)" + regex_code_point(static_cast<char32_t>(c)), options);
      ASSERT_TRUE(literal.ok());
      std::string scanned = all_folding;
      // GlobalReplace returns how many matches it removed, and each member appears once in
      // all_folding, so a literal that also matched a character of another group would raise the
      // count.
      EXPECT_EQ(RE2::GlobalReplace(&scanned, literal, ""), static_cast<int>(members.size()))
          << std::hex << c;
      for (UChar32 d : members) EXPECT_TRUE(RE2::FullMatch(utf8(d), literal)) << std::hex << c << " " << d;
      icu::UnicodeSet closed(c, c);
      folding.close(closed);
      EXPECT_EQ(closed.size(), static_cast<int32_t>(members.size())) << std::hex << c;
      for (UChar32 d : members) EXPECT_TRUE(closed.contains(d)) << std::hex << c << " " << d;
    }
  }
  // Every character that folds with no other; as one (?i) class it must match nothing in
  // all_folding, or RE2 would fold it together with some group.
  icu::UnicodeSet others = folding_set;
  others.complement().remove(0xD800, 0xDFFF);
  std::string others_class = "(?i)[";
  for (int32_t r = 0; r < others.getRangeCount(); ++r)
    others_class += regex_class_range(static_cast<char32_t>(others.getRangeStart(r)),
                                      static_cast<char32_t>(others.getRangeEnd(r)));
  RE2 rest(others_class + "]", options);
  ASSERT_TRUE(rest.ok()) << rest.error();
  EXPECT_FALSE(RE2::PartialMatch(all_folding, rest));
}

TEST(RegexCharSets, AsciiClasses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"alnum", "09AZaz"}, {"blank", "\t "}, {"cntrl", "\x1f\x7f"}, {"graph", "!~"},
      {"punct", "!/:@[`{~"}, {"space", "\t\n\v\f\r "}, {"word", "_09"}, {"xdigit", "afAF"},
  };
  for (auto [name, members] : cases) {
    std::optional<icu::UnicodeSet> set = ascii_class(name);
    ASSERT_TRUE(set) << name;
    for (char c : members) EXPECT_TRUE(set->contains(static_cast<unsigned char>(c))) << name << " " << c;
    // 0x80 is the first code point past ASCII, so every class must stop before it.
    EXPECT_FALSE(set->contains(0x80)) << name;
  }
  // 128 is U+0000 through U+007F, 32 the ASCII punctuation, 95 the space through '~'.
  EXPECT_EQ(ascii_class("ascii")->size(), 128);
  EXPECT_EQ(ascii_class("punct")->size(), 32);
  EXPECT_EQ(ascii_class("print")->size(), 95);
  EXPECT_FALSE(ascii_class("foo"));
}

}  // namespace
}  // namespace vorkel
