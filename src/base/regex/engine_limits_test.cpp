// The limits the regex wrapper mirrors from inside RE2, checked against the RE2 it is built
// with: its release, and the engine itself at the edge of each limit.

#include <gtest/gtest.h>
#include <re2/re2.h>
#include <re2/set.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/regex/regex.h"
#include "base/regex/size_budget.h"
#include "base/regex/syntax.h"
#include "base/regex/test_hooks.h"

namespace vorkel {
namespace {

// The RE2 release whose sources the limits were read from.
constexpr std::string_view kMirroredRe2 = "20220601";

constexpr std::string_view kRecheck =
    " (a limit mirrored from RE2 has moved: see RegexEngine.IsTheReleaseTheLimitsWereReadFrom)";

TEST(RegexEngine, IsTheReleaseTheLimitsWereReadFrom) {
  std::string_view built = VORKEL_RE2_VERSION;
  if (built == "unknown") {
    GTEST_SKIP() << "The build could not find out which RE2 release it links (neither a "
                    "Debian package nor a release date from pkg-config). The regex wrapper "
                    "mirrors limits inside RE2 "
                 << kMirroredRe2 << ": check by hand that the linked RE2 is that release.";
  }
  EXPECT_TRUE(built.starts_with(kMirroredRe2))
      << "The regex wrapper mirrors limits inside RE2 " << kMirroredRe2
      << ", but it is built with RE2 " << built
      << ". Read them again in that release's sources, then update the numbers of "
         "size_budget_test.cpp and engine_limits_test.cpp, and kMirroredRe2:\n"
         "- the walk budget of 1000000 visits (max_visits_ in re2/walker-inl.h), past which the "
         "walks write to standard error, and the parse tree the size bound counts against it "
         "(size_budget.cpp): how the parser joins literal characters into strings and factors "
         "alternatives that begin alike (re2/parse.cc), and the walk of a counted repetition "
         "while parsing (RepetitionWalker);\n"
         "- the share of max_mem the compiler grants the program, two thirds (RE2::Init in "
         "re2/re2.cc), and its size in instructions (re2/compile.cc), on which the size limit "
         "of 10485760 bytes rests (kMaxMem in regex.cpp);\n"
         "- that RE2 takes every nesting depth the translator lets through (250, "
         "kRegexNestLimit), also in the rewrite for word boundaries.";
}

std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Whether RE2 writes to standard error, as it does for every walk it gives up.
template <typename Run>
bool writes_to_standard_error(Run run) {
  ::testing::internal::CaptureStderr();
  run();
  return !::testing::internal::GetCapturedStderr().empty();
}

bool engine_gives_up(const std::string& pattern) {
  return writes_to_standard_error([&] { RE2 engine(pattern, regex_engine_options()); });
}

// RE2's parser alone, as a set parses without compiling.
bool parser_gives_up(const std::string& pattern) {
  return writes_to_standard_error([&] {
    RE2::Set set(regex_engine_options(), RE2::UNANCHORED);
    set.Add(pattern, nullptr);
  });
}

// Each shape at the most pieces the size bound keeps within the walk budget, and one piece
// more: RE2 walks the first in full and gives up on the second. Where the bound only covers
// the most that RE2's factoring could add, RE2 must still walk the first in full.
TEST(RegexEngine, GivesUpWalkingWhereTheBoundSays) {
  struct Case {
    std::string name;
    std::string fits;
    std::string exceeds;
    bool exact;
  };
  const Case cases[] = {
      // A string of two characters, then a character on its own under a star.
      {"strings", repeated("abc*", 333329), repeated("abc*", 333330), true},
      {"alternatives that begin alike", repeated("a|", 999963) + "a",
       repeated("a|", 999964) + "a", false},
  };
  for (const Case& c : cases) {
    ASSERT_LE(bound_regex_tree(c.fits).nodes, kRegexWalkBudget) << c.name;
    ASSERT_GT(bound_regex_tree(c.exceeds).nodes, kRegexWalkBudget) << c.name;
    EXPECT_FALSE(engine_gives_up(c.fits)) << c.name << kRecheck;
    if (c.exact) {
      EXPECT_TRUE(engine_gives_up(c.exceeds)) << c.name << kRecheck;
    }
  }
  // A counted repetition is walked while parsing.
  std::string fits = "(?:" + repeated("abc*", 333329) + "){2}";
  std::string exceeds = "(?:" + repeated("abc*", 333330) + "){2}";
  ASSERT_LE(bound_regex_tree(fits).counted_repeat, kRegexWalkBudget);
  ASSERT_GT(bound_regex_tree(exceeds).counted_repeat, kRegexWalkBudget);
  EXPECT_FALSE(parser_gives_up(fits)) << kRecheck;
  EXPECT_TRUE(parser_gives_up(exceeds)) << kRecheck;
}

// The size limit is the two thirds of max_mem that RE2 grants the program. A program takes
// eight bytes an instruction; a literal text, one instruction a character and 58 for the rest.
TEST(RegexEngine, RefusesProgramsPastTheSizeLimit) {
  const int64_t limit = 10485760;
  EXPECT_EQ(regex_engine_options().max_mem() * 2 / 3, limit);
  const size_t longest = limit / 8 - 58;
  EXPECT_TRUE(RE2(std::string(longest, 'a'), regex_engine_options()).ok()) << kRecheck;
  RE2 over(std::string(longest + 1, 'a'), regex_engine_options());
  EXPECT_EQ(over.error_code(), RE2::ErrorPatternTooLarge) << kRecheck;
}

// RE2 has no nesting limit of its own below the translator's, which alone refuses, and takes
// the deeper nesting of the rewrite for word boundaries too.
TEST(RegexEngine, TakesEveryNestingTheTranslatorLetsThrough) {
  std::string deepest =
      std::string(kRegexNestLimit, '(') + R"(\ba)" + std::string(kRegexNestLimit, ')');
  Result<Regex> marked = compile_regex(deepest);
  ASSERT_TRUE(marked.ok()) << marked.error() << kRecheck;
  EXPECT_GT((*marked)->marker_copies, 0u);
  std::string deeper =
      std::string(kRegexNestLimit + 1, '(') + "a" + std::string(kRegexNestLimit + 1, ')');
  EXPECT_TRUE(RE2(deeper, regex_engine_options()).ok()) << kRecheck;
}

}  // namespace
}  // namespace vorkel
