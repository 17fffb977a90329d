/*
 * Checks the pattern tokenizer. Each pattern is read to its end by RegexTokenReader, and every
 * token is turned into a short string by describe. The resulting list is compared with the
 * expected one. Separate tests check the items of a bracket class and the complement text of named
 * sets. The cases include text RE2 refuses, which must still read as tokens.
 */
#include "base/regex/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorkel {
namespace {

using Kind = RegexToken::Kind;

// Shows only the fields each kind uses, so one string comparison checks kind and payload together.
// An Open shows capture or group with its flags on/off, and a Repeat shows min,max and its source
// text. An unbounded max prints as -1, as in "repeat 0,-1 *".
std::string describe(const RegexToken& t) {
  switch (t.kind) {
    case Kind::Literal: return "lit " + std::to_string(t.code_point);
    case Kind::Class: return "class " + std::string(t.text);
    case Kind::Assertion: return "assert " + std::to_string(static_cast<int>(t.assertion));
    case Kind::Open:
      return std::string(t.capture ? "capture " : "group ") + std::to_string(t.flags_on) + "/" +
             std::to_string(t.flags_off);
    case Kind::Flags: return "flags " + std::to_string(t.flags_on) + "/" + std::to_string(t.flags_off);
    case Kind::Close: return "close";
    case Kind::Bar: return "bar";
    case Kind::Repeat: return "repeat " + std::to_string(t.min) + "," + std::to_string(t.max) + " " + std::string(t.text);
  }
  // Any kind without a case above, such as AnyByte, comes out as "?".
  return "?";
}

std::vector<std::string> tokens(std::string_view pattern) {
  std::vector<std::string> out;
  RegexTokenReader reader(pattern);
  // One token is reused, and next refills it until it returns false.
  RegexToken token;
  while (reader.next(token)) out.push_back(describe(token));
  return out;
}

TEST(RegexTokens, ReadsEveryConstruct) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {R"(a\.\x{E9}\x41\n)", {"lit 97", "lit 46", "lit 233", "lit 65", "lit 10"}},
      {"\u00e9", {"lit 233"}},
      {R"(\Qa|\E|\Q\\E)", {"lit 97", "lit 124", "bar", "lit 92"}},
      {R"(.[^]a\]][[:alpha:]x]\pL\P{Greek}\d)",
       {"class .", R"(class [^]a\]])", "class [[:alpha:]x]", R"(class \pL)", R"(class \P{Greek})",
        R"(class \d)"}},
      {R"(^$\A\z\b\B)", {"assert 0", "assert 1", "assert 2", "assert 3", "assert 4", "assert 5"}},
      {"(a)(?:b)(?P<n>c)(?i-s:d)(?m)", {"capture 0/0", "lit 97", "close", "group 0/0", "lit 98",
                                         "close", "capture 0/0", "lit 99", "close", "group 1/4",
                                         "lit 100", "close", "flags 2/0"}},
      {"a*b+?c?{2}{3,}{4,5}?", {"lit 97", "repeat 0,-1 *", "lit 98", "repeat 1,-1 +?", "lit 99",
                                "repeat 0,1 ?", "repeat 2,2 {2}", "repeat 3,-1 {3,}",
                                "repeat 4,5 {4,5}?"}},
      // Braces that are no repetition are literal.
      {"a{,3}{x}", {"lit 97", "lit 123", "lit 44", "lit 51", "lit 125", "lit 123", "lit 120", "lit 125"}},
      // Text RE2 refuses still reads as tokens.
      {"[a\\", {"class [a\\"}},
      {"\\", {"lit 92"}},
  };
  // The pattern is streamed so that a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(tokens(c.pattern), c.tokens) << c.pattern;
}

TEST(RegexTokens, ClassItems) {
  // The ] right after ^ is a literal (93). Both \- and the final - before ] give 45-45, and \n
  // gives 10-10. The named sets \pL and [:^digit:] stay as text.
  RegexClass parsed = read_regex_class(R"([^]a-c\x{100}-\x{2FF}\pL[:^digit:]\-\n-])");
  EXPECT_TRUE(parsed.negated);
  std::vector<std::string> items;
  for (const RegexClassItem& item : parsed.items) {
    items.push_back(item.kind == RegexClassItem::Kind::Set
                        ? std::string(item.text)
                        : std::to_string(item.first) + "-" + std::to_string(item.last));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"93-93", "97-99", "256-767", R"(\pL)", "[:^digit:]",
                                             "45-45", "10-10", "45-45"}));
  EXPECT_FALSE(read_regex_class("[a]").negated);
}

// The complement swaps the escape letter's case, or adds or drops the ^ of a POSIX name.
TEST(RegexTokens, ComplementOfANamedSet) {
  EXPECT_EQ(complement_set_text(R"(\pL)"), R"(\PL)");
  EXPECT_EQ(complement_set_text(R"(\P{Greek})"), R"(\p{Greek})");
  EXPECT_EQ(complement_set_text(R"(\d)"), R"(\D)");
  EXPECT_EQ(complement_set_text("[:alpha:]"), "[:^alpha:]");
  EXPECT_EQ(complement_set_text("[:^alpha:]"), "[:alpha:]");
}

}  // namespace
}  // namespace vorkel
