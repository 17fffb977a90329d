#include "base/regex/size_budget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vorkel {
namespace {

std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Each shape at the largest size RE2 still walks in full and one step beyond (found by
// watching RE2's standard error): the bound must pass the budget exactly where RE2 gives up.
TEST(RegexBudget, BoundMeetsTheEngineWhereItGivesUp) {
  struct Case {
    std::string name;
    std::string fits;     // RE2 walks it in full
    std::string exceeds;  // RE2 gives up on it
  };
  const Case cases[] = {
      {"characters", repeated(".", 999983), repeated(".", 999984)},
      {"path classes", "^" + repeated("[^/]", 999981) + "$", "^" + repeated("[^/]", 999982) + "$"},
      {"captures", repeated("(.)", 499995), repeated("(.)", 499996)},
      {"stars", repeated(".*", 499995), repeated(".*", 499996)},
      {"empty groups", repeated("(?:)", 999983), repeated("(?:)", 999984)},
      // RE2 joins neighbouring literal characters into one node, but for the last one before
      // a repetition, and for a case-folded one with a case beyond ASCII.
      {"strings", repeated("ab.", 499991), repeated("ab.", 499992)},
      {"quoted strings", repeated(R"(a\Qbc\E.)", 499991), repeated(R"(a\Qbc\E.)", 499992)},
      {"repeated string ends", repeated("abc*", 333329), repeated("abc*", 333330)},
      {"folded strings", "(?i)" + repeated("ak", 499991), "(?i)" + repeated("ak", 499992)},
      {"folded letters with a third case", "(?i)" + repeated("k", 999983),
       "(?i)" + repeated("k", 999984)},
      {"folded letters beyond ASCII", "(?i)" + repeated("\u00e9.", 499991),
       "(?i)" + repeated("\u00e9.", 499992)},
  };
  for (const Case& c : cases) {
    EXPECT_LE(bound_regex_tree(c.fits).nodes, kRegexWalkBudget) << c.name;
    EXPECT_GT(bound_regex_tree(c.exceeds).nodes, kRegexWalkBudget) << c.name;
  }
}

std::string alternatives(std::string_view piece, size_t count) {
  std::string out = repeated(std::string(piece) + "|", count - 1);
  return out + std::string(piece);
}

// Factoring alternatives that begin alike adds nodes: the bound must cover the most it can
// add. RE2 gives up on 199999 pairs of equal classes, each pair its own factored run, and on
// 999982 equal characters, all one run.
TEST(RegexBudget, AlternativesThatBeginAlike) {
  std::string pairs;
  for (unsigned c = 0x10000; c < 0x10000 + 199999; ++c) {
    char item[32];
    std::snprintf(item, sizeof item, "[\\x{%X}z]", c);
    pairs += std::string(item) + "|" + item + "|";
  }
  EXPECT_GT(bound_regex_tree(pairs + "x").nodes, kRegexWalkBudget);
  EXPECT_GT(bound_regex_tree(alternatives("a", 999982)).nodes, kRegexWalkBudget);
  // Known to begin alike all along, they are one run: a little over a node each.
  EXPECT_LE(bound_regex_tree(alternatives("a", 999000)).nodes, kRegexWalkBudget);
  // Known to differ, they are no run at all.
  std::string different;
  for (unsigned c = 0x10000; c < 0x10000 + 999000; ++c) {
    char item[16];
    std::snprintf(item, sizeof item, "\\x{%X}|", c);
    different += item;
  }
  EXPECT_LE(bound_regex_tree(different + "x").nodes, kRegexWalkBudget);
}

std::string numbered_alternatives(const char* format, unsigned count) {
  std::string out;
  for (unsigned k = 0; k < count; ++k) {
    char item[32];
    std::snprintf(item, sizeof item, format, k);
    if (k > 0) out += "|";
    out += item;
  }
  return out;
}

// A string is one node, but factoring strings that begin alike nests up to eight levels deep,
// each level adding nodes while the strings it shortens stay one node each. RE2 gives up on
// 300000 alternatives of eight digits and a dot; it takes 200000 alternatives of eight digits,
// which are within the bound too.
TEST(RegexBudget, AlternativeStringsThatBeginAlike) {
  EXPECT_GT(bound_regex_tree(numbered_alternatives("%08u.", 300000)).nodes, kRegexWalkBudget);
  EXPECT_LE(bound_regex_tree(numbered_alternatives("%08u", 200000)).nodes, kRegexWalkBudget);
}

// RE2 walks the operand of a counted repetition while still parsing.
TEST(RegexBudget, CountedRepetitions) {
  std::string fits = "(?:" + repeated(".", 999982) + ")";
  std::string exceeds = "(?:" + repeated(".", 999983) + ")";
  EXPECT_LE(bound_regex_tree(fits + "{2}").counted_repeat, kRegexWalkBudget);
  EXPECT_GT(bound_regex_tree(exceeds + "{2}").counted_repeat, kRegexWalkBudget);
  EXPECT_GT(bound_regex_tree(exceeds + "{0,2}").counted_repeat, kRegexWalkBudget);
  // Repetitions RE2 does not check this way.
  EXPECT_EQ(bound_regex_tree(exceeds + "{0,1}").counted_repeat, 0u);
  EXPECT_EQ(bound_regex_tree(exceeds + "*").counted_repeat, 0u);
}

}  // namespace
}  // namespace vorkel
