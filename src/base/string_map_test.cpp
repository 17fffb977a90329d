/*
 * Tests the quoted debug form of single texts against expected renderings, the bracketed layouts
 * of lists and maps including empty ones, and that map keys come out in byte order.
 */
#include "base/string_map.h"

#include <gtest/gtest.h>

#include "base/debug_text.h"

namespace vorkel {
namespace {

TEST(QuotedDebug, Escapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"call:c", "\"call:c\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"it's", "\"it's\""},
      {"\x1b", "\"\\u{1b}\""},
      {"a b", "\"a b\""},
      {"\u00a0", "\"\\u{a0}\""},      // Zs other than U+0020
      {"\u200b", "\"\\u{200b}\""},    // Cf
      {"e\u0301", "\"e\\u{301}\""},   // grapheme extender
      {"\u2028", "\"\\u{2028}\""},    // Zl
      {"\u00e9\u4e2d", "\"\u00e9\u4e2d\""},
      {"\x7f", "\"\\u{7f}\""},
  };
  // Each case covers one escape rule: backslash, quote, control and format characters, NUL, and
  // the Unicode space kinds that the comments name.
  for (const auto& c : cases) EXPECT_EQ(quoted_debug(c.in), c.out);
}

TEST(DebugRender, ListsAndMaps) {
  EXPECT_EQ(debug_render(StringMap{}), "{}");
  // Keys given as "b" then "a" render with "a" first, and the quote inside the value is escaped.
  EXPECT_EQ(debug_render(StringMap{{"b", "2"}, {"a", "x\"y"}}), "{\"a\": \"x\\\"y\", \"b\": \"2\"}");
  EXPECT_EQ(debug_render(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug_render(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]");
  EXPECT_EQ(debug_render(std::vector<std::vector<std::string>>{{"a"}, {}}), "[[\"a\"], []]");
}

TEST(StringMap, KeysInByteOrder) {
  StringMap map{{"\xc3\xa9", "1"}, {"Z", "2"}, {"a", "3"}};
  std::string keys;
  for (const auto& entry : map) keys += entry.first + ",";
  // "Z" (0x5A) sorts before "a" (0x61), and the two-byte key whose lead byte is above 0x7F sorts
  // last: plain byte order, with no case folding or locale.
  EXPECT_EQ(keys, "Z,a,\xc3\xa9,");
}

}  // namespace
}  // namespace vorkel
