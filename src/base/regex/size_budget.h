#pragma once

// RE2 walks a parsed pattern with a budget of a million nodes. Past it the walk gives up, and
// RE2 writes a line to standard error for every node still waiting, which no option turns off;
// the pattern then fails as too large. An upper bound on the parse tree tells the patterns
// that can never get there from those that may, so those can be judged before RE2 sees them.

#include <cstdint>
#include <string_view>

namespace vorkel {

inline constexpr uint64_t kRegexWalkBudget = 1000000;

// The largest compiled program a pattern may produce, in bytes.
inline constexpr uint64_t kRegexSizeLimit = 10485760;
// A program within the size limit holds at most this many instructions of eight bytes.
inline constexpr uint64_t kMaxRegexInstructions = kRegexSizeLimit / 8;

struct RegexTreeBound {
  // At least as many nodes as RE2's parse tree of the whole pattern holds.
  uint64_t nodes = 0;
  // At least as many nodes as RE2 walks, while parsing, to check the largest counted
  // repetition ({n,m} with n or m at least 2), the repetition itself included.
  uint64_t counted_repeat = 0;
};

// For a pattern in RE2's syntax, valid or not.
RegexTreeBound bound_regex_tree(std::string_view pattern);

}  // namespace vorkel
