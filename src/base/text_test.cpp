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

TEST(Text, NormalizePathText) {
  EXPECT_EQ(normalize_path_text("a\\b/c.py"), "a/b/c.py");
  EXPECT_EQ(normalize_path_text("d\xff/x.py"), "d\uFFFD/x.py");
}

}  // namespace
}  // namespace vorkel
