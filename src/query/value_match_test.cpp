#include "query/value_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "query/value.h"

namespace vorkel {
namespace {

struct ValueCase {
  std::string value;  // as written after a pattern kind
  std::string text;   // the node text tested
  bool passes;
};

void expect_cases(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("value " + c.value + " on text " + c.text);
    Result<ValuePredicate> value = parse_value(c.value, {});
    ASSERT_TRUE(value.ok()) << value.error();
    std::optional<CaptureSet> result = match_value(*value, c.text, CaptureSet{});
    EXPECT_EQ(result.has_value(), c.passes);
    if (result) {
      EXPECT_TRUE(result->empty());
    }
  }
}

TEST(MatchValue, ExactComparesTextOrStringLiteralInnerText) {
  expect_cases({
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"abc", "ABC", false},
      {"abc", "'abc'", true},
      {"abc", "\"abc\"", true},
      {"abc", "'''abc'''", true},
      {"abc", "\"\"\"abc\"\"\"", true},
      // String prefixes and implicit concatenation are not understood.
      {"abc", "b'abc'", false},
      {"abc", "r'abc'", false},
      {"abc", "'ab' 'c'", false},
      // The quote characters at both ends must agree.
      {"abc", "'abc\"", false},
      {"abc", "\"\"\"abc'''", false},
      // The empty value matches the empty literal in every quote form.
      {"exact:", "''", true},
      {"exact:", "\"\"", true},
      {"exact:", "''''''", true},
      {"exact:", "\"\"\"\"\"\"", true},
      {"exact:", "'", false},
      {"exact:", "", true},
      // Fewer than 6 bytes are only tried with one quote character: inner text `'''`.
      {"exact:'''", "'''''", true},
      // Opened by three quotes but not closed by them: one quote character each side.
      {"''abc", "'''abc'", true},
      {"abc", "'''abc'", false},
      // Seven quotes: the triple rule leaves one quote inside.
      {"'", "'''''''", true},
      // The value may itself be the whole quoted text.
      {"'abc'", "'abc'", true},
      // No escape processing.
      {"a\\'b", "'a\\'b'", true},
      {"a'b", "'a\\'b'", false},
      {"a\\nb", "'a\\nb'", true},
  });
}

TEST(MatchValue, SubstringTestsSeeQuotes) {
  expect_cases({
      {"contains:abc", "'xabcx'", true},
      {"contains:abd", "'xabcx'", false},
      {"contains:", "", true},
      {"contains:", "x", true},
      {"starts_with:abc", "'abc'", false},
      {"starts_with:'ab", "'abc'", true},
      {"starts_with:abc", "abc", true},
      {"starts_with:abcd", "abc", false},
      {"ends_with:abc", "'abc'", false},
      {"ends_with:bc'", "'abc'", true},
      {"ends_with:xabc", "abc", false},
      {"ends_with:", "abc", true},
  });
}

TEST(MatchValue, RegexSearchesAnywhere) {
  expect_cases({
      {"regex:b+", "abbc", true},
      {"regex:^get_", "get_value", true},
      {"regex:^get_", "do_get_value", false},
      {"regex:c$", "abc", true},
      {"regex:c$", "abcd", false},
      // Anchors apply at the ends of the whole text, not at line ends.
      {"regex:^b", "a\nb", false},
      {"regex:a.b", "a\nb", false},
      {"regex:é", "café", true},
  });
}

TEST(MatchValue, NumericComparisonsOnNodeText) {
  expect_cases({
      {">999", "1_000", true},
      {">1000", "1_000", false},
      {">=1000", "1e3", true},
      {"<-2", "-2.5", true},
      {"<=-2.5", "-2.5", true},
      {"<-2.5", "-2.5", false},
      {">1e308", "inf", true},
      {">1e308", "Infinity", true},
      {"<0", "-INF", true},
      {">=5", "5.", true},
      {"<1", ".5", true},
      {">9", "1__0", true},
      {">=1", "1_", true},
      // An identifier is text like any other: `_1` loses its underscore.
      {">=1", "_1", true},
      {">0", "_", false},
      {">0", "0x10", false},
      {">0", "0o7", false},
      {">0", "0b1", false},
      {">0", "1j", false},
      {">0", "'5'", false},
      {">0", "(5)", false},
      {">0", " 5", false},
      {">0", "5 ", false},
      {">0", "1e", false},
      {">0", ".", false},
      {">0", "+", false},
      {">0", "", false},
      // NaN never passes, on either side.
      {">0", "nan", false},
      {"<=0", "NaN", false},
      {"<=nan", "1", false},
      {">=nan", "nan", false},
      {"<=inf", "1e400", true},
      {">=inf", "1e400", true},
  });
}

TEST(MatchValue, AnyAlwaysPasses) {
  expect_cases({
      {"*", "", true},
      {"*", "anything at all", true},
  });
}

struct CaptureCase {
  std::string value;
  std::string text;
  CaptureSet incoming;
  std::optional<CaptureSet> expected;
};

TEST(MatchValue, CapturesBindOnceAndCompareAfter) {
  const CaptureCase cases[] = {
      {"$x", "foo", {}, CaptureSet{{"x", "foo"}}},
      {"${x}", "'foo'", {}, CaptureSet{{"x", "'foo'"}}},
      {"$x", "", {}, CaptureSet{{"x", ""}}},
      {"$x", "foo", {{"x", "foo"}}, CaptureSet{{"x", "foo"}}},
      // A bound capture compares bytes: quotes are not looked inside.
      {"$x", "'foo'", {{"x", "foo"}}, std::nullopt},
      {"$x", "foo", {{"x", "bar"}}, std::nullopt},
      {"$x", "foo", {{"y", "1"}}, CaptureSet{{"x", "foo"}, {"y", "1"}}},
      // Other predicates hand the incoming set on unchanged, or nothing.
      {"exact:foo", "foo", {{"y", "1"}}, CaptureSet{{"y", "1"}}},
      {"contains:o", "foo", {{"y", "1"}}, CaptureSet{{"y", "1"}}},
      {"exact:foo", "bar", {{"y", "1"}}, std::nullopt},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE("value " + c.value + " on text " + c.text);
    Result<ValuePredicate> value = parse_value(c.value, {});
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(match_value(*value, c.text, c.incoming), c.expected);
  }
}

}  // namespace
}  // namespace vorkel
