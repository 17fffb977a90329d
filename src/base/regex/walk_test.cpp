#include "base/regex/walk.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

// Writes the nodes back as the walk hands them on, each followed by the flags in force there
// (as in `a/i`), and each group in parentheses.
struct Render {
  using Group = std::string;

  static std::string with_flags(std::string_view text, uint8_t flags) {
    std::string out(text);
    if (flags == 0) return out;
    out += "/";
    if (flags & kFoldCase) out += "i";
    if (flags & kMultiLine) out += "m";
    if (flags & kDotNewline) out += "s";
    if (flags & kUngreedy) out += "U";
    return out;
  }
  void open(const RegexNode& node, std::string& inner) { inner = with_flags("(", node.flags); }
  void close(std::string& inner, std::string& outer) { outer += " " + inner + " )"; }
  void add(const RegexNode& node, std::string& group) {
    group += " " + with_flags(node.token.text, node.flags);
  }
};

std::string walked(std::string_view pattern) {
  Render render;
  std::string whole = walk_regex_groups(pattern, render);
  return whole.empty() ? whole : whole.substr(1);
}

TEST(RegexWalk, MakesTheNestingWhole) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a)b)", "a b"},
      {"(a(b", "( a ( b ) )"},
      {"(a)*", "( a ) *"},
      // A repetition with nothing before it in its alternative is left out...
      {"*a|+b", "a | b"},
      {"(?i)*a", "(?i)/i a/i"},
      {"(*a)", "( a )"},
      // ...but not one after (?flags), which repeats what comes before those.
      {"a(?i)*", "a (?i)/i */i"},
  };
  for (const auto& [pattern, nodes] : cases) EXPECT_EQ(walked(pattern), nodes) << pattern;
}

// Flags hold to the end of their group, across its alternatives; a group's own flags hold
// inside it.
TEST(RegexWalk, CarriesTheFlagsInForce) {
  EXPECT_EQ(walked("a(?i:b(?-i)c|d)e(?m)f"),
            "a (/i b/i (?-i) c | d ) e (?m)/m f/m");
  EXPECT_EQ(walked("(?s)(?U:.|(?-s).)."), "(?s)/s (/sU ./sU |/sU (?-s)/U ./U ) ./s");
}

}  // namespace
}  // namespace vorkel
