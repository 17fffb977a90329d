#include "base/text.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

TEST(Text, TrimWhiteSpaceUsesUnicodeSet) {
  EXPECT_EQ(trim_white_space(" \t\r\n x y \u3000\u00a0"), "x y");
  EXPECT_EQ(trim_white_space("\u2028\u2029a\u205f"), "a");
  // U+200B is not White_Space.
  EXPECT_EQ(trim_white_space("\u200b"), "\u200b");
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \u0085\u1680\u2000\u200a\u202f"));
  EXPECT_FALSE(is_blank(" \u200b "));
}

TEST(Text, IsIdentifier) {
  EXPECT_TRUE(is_identifier("_a1"));
  EXPECT_TRUE(is_identifier("Name"));
  EXPECT_FALSE(is_identifier(""));
  EXPECT_FALSE(is_identifier("1a"));
  EXPECT_FALSE(is_identifier("a-b"));
  EXPECT_FALSE(is_identifier("\u00e9"));
}

TEST(Text, Utf8ErrorDescriptions) {
  auto error = find_utf8_error("ab\xff" "c");
  ASSERT_TRUE(error);
  EXPECT_EQ(describe_utf8_error(*error), "invalid utf-8 sequence of 1 bytes from index 2");
  error = find_utf8_error("a\xe2\x82");
  ASSERT_TRUE(error);
  EXPECT_EQ(describe_utf8_error(*error), "incomplete utf-8 byte sequence from index 1");
  error = find_utf8_error("\xe2\x82x");
  ASSERT_TRUE(error);
  EXPECT_EQ(describe_utf8_error(*error), "invalid utf-8 sequence of 2 bytes from index 0");
  EXPECT_FALSE(find_utf8_error("caf\xc3\xa9 \xf0\x9f\x98\x80"));
  EXPECT_TRUE(find_utf8_error("\xed\xa0\x80"));  // surrogate
  EXPECT_TRUE(find_utf8_error("\xc0\x80"));      // overlong
}

// Where decoding stops and how many bytes it blames, at the edges of each byte range: a byte
// that can start no character is blamed alone, even at the very end; a sequence that a valid
// start begins and the end cuts short is incomplete.
TEST(Text, Utf8ErrorsAtTheEdgesOfTheByteRanges) {
  struct Case {
    std::string bytes;
    size_t valid_up_to;
    size_t error_length;  // 0: incomplete at the end
  } cases[] = {
      {"a\x80", 1, 1},           {"a\xc0", 1, 1},           {"a\xc1\x80", 1, 1},
      {"a\xf5", 1, 1},           {"a\xff\x80", 1, 1},      {"a\xc2", 1, 0},
      {"a\xf4", 1, 0},           {"\xe0\x80\x80", 0, 1},  {"\xe0\x9f", 0, 1},
      {"\xe0\xa0", 0, 0},       {"\xed\xa0\x80", 0, 1},  {"\xed\x9f", 0, 0},
      {"\xf0\x8f\x80\x80", 0, 1}, {"\xf0\x90\x80", 0, 0}, {"\xf4\x90\x80\x80", 0, 1},
      {"\xf4\x8f\xbf", 0, 0},  {"\xf4\x8f\xbf\x41", 0, 3}, {"\xe1\x80\xc0", 0, 2},
      {"12345678\xc3", 8, 0},    {"1234567\xc3\xa9\xff", 9, 1},
  };
  for (const Case& c : cases) {
    std::optional<Utf8Error> error = find_utf8_error(c.bytes);
    ASSERT_TRUE(error) << c.bytes;
    EXPECT_EQ(error->valid_up_to, c.valid_up_to) << c.bytes;
    EXPECT_EQ(error->error_length, c.error_length) << c.bytes;
  }
  // The lowest and highest character of each range.
  EXPECT_FALSE(find_utf8_error("\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80"
                               "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"));
}

TEST(Text, WordBytes) {
  EXPECT_TRUE(is_ascii_word("_a1"));
  EXPECT_TRUE(is_ascii_word("1a"));
  EXPECT_TRUE(is_ascii_word("Zz09_"));
  EXPECT_FALSE(is_ascii_word(""));
  EXPECT_FALSE(is_ascii_word("a b"));
  EXPECT_FALSE(is_ascii_word("a.b"));
  EXPECT_FALSE(is_ascii_word("caf\u00e9"));
  for (char c : std::string("@[`{/:\x7f\x80"))
    EXPECT_FALSE(is_word_byte(c)) << c;
}

TEST(Text, LossyDecodingReplacesMaximalSubparts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"a\xff" "b", "a\uFFFD" "b"},
      {"\xe2\x82" "a", "\uFFFD" "a"},          // one subpart of two bytes
      {"\xf0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // F0 80 is not a valid start pair
      {"x\xf0\x9f\x98", "x\uFFFD"},            // incomplete at the end
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

// What is read at the start of each text: the character, or U+FFFD for the maximal subpart
// of bytes that are not UTF-8, and whether the text merely stopped inside a character.
TEST(NextCodePoint, ReadsOneCharacterOrOneMaximalSubpart) {
  struct Case {
    std::string bytes;
    char32_t value;
    size_t length;
    bool valid;
    bool truncated;
  } cases[] = {
      // The lowest and highest character of each length.
      {std::string(1, '\0'), 0, 1, true, false},
      {"\x7f" "a", 0x7F, 1, true, false},
      {"\xc2\x80", 0x80, 2, true, false},
      {"\xdf\xbf" "a", 0x7FF, 2, true, false},
      {"\xe0\xa0\x80", 0x800, 3, true, false},
      {"\xef\xbf\xbd", 0xFFFD, 3, true, false},
      {"\xef\xbf\xbf", 0xFFFF, 3, true, false},
      {"\xf0\x90\x80\x80", 0x10000, 4, true, false},
      {"\xf4\x8f\xbf\xbf" "a", 0x10FFFF, 4, true, false},
      // Around the surrogates, which UTF-8 may not hold.
      {"\xed\x9f\xbf", 0xD7FF, 3, true, false},
      {"\xee\x80\x80", 0xE000, 3, true, false},
      {"\xed\xa0\x80", 0xFFFD, 1, false, false},
      {"\xed\xbf\xbf", 0xFFFD, 1, false, false},
      // Overlong forms: C0 and C1 start nothing; E0 and F0 take no second byte that is too low.
      {"\xc0\x80", 0xFFFD, 1, false, false},
      {"\xc1\xbf", 0xFFFD, 1, false, false},
      {"\xe0\x9f\xbf", 0xFFFD, 1, false, false},
      {"\xf0\x8f\xbf\xbf", 0xFFFD, 1, false, false},
      // Past U+10FFFF, and bytes above F4, which start nothing.
      {"\xf4\x90\x80\x80", 0xFFFD, 1, false, false},
      {"\xf5\x80\x80\x80", 0xFFFD, 1, false, false},
      {"\xff", 0xFFFD, 1, false, false},
      // A continuation byte alone.
      {"\x80" "a", 0xFFFD, 1, false, false},
      // A good start cut short by a byte that cannot continue it: the start is one subpart.
      {"\xe2\x82" "a", 0xFFFD, 2, false, false},
      {"\xf0\x9f\x98" "a", 0xFFFD, 3, false, false},
      {"\xe1\x80\xc0", 0xFFFD, 2, false, false},
      // A good start cut short by the end of the text.
      {"\xc3", 0xFFFD, 1, false, true},
      {"\xe2\x82", 0xFFFD, 2, false, true},
      {"\xf0\x9f\x98", 0xFFFD, 3, false, true},
      {"\xf4\x8f\xbf", 0xFFFD, 3, false, true},
      // A bad second byte at the end is no truncated character.
      {"\xe0\x80", 0xFFFD, 1, false, false},
  };
  for (const Case& c : cases) {
    CodePoint read = next_code_point(c.bytes, 0);
    EXPECT_EQ(read.value, c.value) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.valid, c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.truncated, c.truncated) << testing::PrintToString(c.bytes);
  }
}

// The offset is where reading starts, and the text's end is where it stops.
TEST(NextCodePoint, ReadsFromTheOffset) {
  std::string text = "a\xc3\xa9\xe2\x82";
  EXPECT_EQ(next_code_point(text, 1).value, U'\u00e9');
  EXPECT_EQ(next_code_point(text, 1).length, 2u);
  CodePoint cut = next_code_point(text, 3);
  EXPECT_FALSE(cut.valid);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.length, 2u);
  // The same bytes inside a longer view are cut short by the view, not the string.
  CodePoint in_view = next_code_point(std::string_view(text).substr(0, 2), 1);
  EXPECT_TRUE(in_view.truncated);
  EXPECT_EQ(in_view.length, 1u);
}

TEST(Text, NormalizePathText) {
  EXPECT_EQ(normalize_path_text("a\\b/c.py"), "a/b/c.py");
  EXPECT_EQ(normalize_path_text("d\xff/x.py"), "d\uFFFD/x.py");
}

}  // namespace
}  // namespace vorkel
