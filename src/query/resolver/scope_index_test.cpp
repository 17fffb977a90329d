#include "query/resolver/scope_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "linear_resolver.h"

namespace vorkel {
namespace {

using Ranges = std::vector<ScopeIndex::Range>;

std::string describe(const Ranges& ranges) {
  std::string text;
  for (const auto& range : ranges) {
    text += "[" + std::to_string(range.start_byte) + "," + std::to_string(range.end_byte) + "] ";
  }
  return text;
}

// The index against the plain scan at every offset from 0 to a little past the last end,
// and at the largest offset.
void expect_agrees_with_scan(const Ranges& ranges) {
  ScopeIndex index(ranges);
  uint64_t last = 0;
  for (const auto& range : ranges) {
    if (range.start_byte < UINT64_MAX - 2) last = std::max(last, range.start_byte);
    if (range.end_byte < UINT64_MAX - 2) last = std::max(last, range.end_byte);
  }
  std::vector<uint64_t> offsets = {UINT64_MAX - 1, UINT64_MAX};
  for (uint64_t p = 0; p <= last + 2; ++p) offsets.push_back(p);
  for (uint64_t p : offsets) {
    ASSERT_EQ(index.innermost(p), linear_resolver::innermost_scope(ranges, p))
        << "at " << p << " in " << describe(ranges);
  }
}

struct IndexCase {
  const char* name;
  Ranges ranges;
  std::vector<std::pair<uint64_t, size_t>> expected;  // offset, innermost range
};

TEST(ScopeIndexTest, InnermostRangeAtTheEdges) {
  const uint64_t max = UINT64_MAX;
  const IndexCase cases[] = {
      {"Empty", {}, {{0, 0}, {7, 0}, {max, 0}}},
      {"BothEndsIncluded", {{2, 8}, {4, 6}}, {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 0}}},
      {"SharedStartAndEnd", {{0, 10}, {0, 5}, {5, 10}, {0, 10}}, {{0, 1}, {5, 1}, {6, 2}, {10, 2}}},
      // Of equal ranges the first wins, also over the module's range.
      {"EqualRanges", {{0, 9}, {3, 6}, {3, 6}, {0, 9}}, {{2, 0}, {3, 1}, {6, 1}, {7, 0}}},
      // Touching siblings share their meeting offset: the narrower, else the first.
      {"TouchingSiblings", {{0, 30}, {10, 20}, {20, 25}, {25, 30}}, {{20, 2}, {25, 2}, {26, 3}, {30, 3}}},
      {"TouchingEqualWidths", {{0, 30}, {10, 20}, {20, 30}}, {{19, 1}, {20, 1}, {21, 2}}},
      {"ZeroWidth", {{0, 9}, {4, 4}, {4, 4}}, {{3, 0}, {4, 1}, {5, 0}}},
      {"ReversedHoldsNothing", {{0, 9}, {6, 3}, {5, 5}}, {{3, 0}, {4, 0}, {5, 2}, {6, 0}}},
      // Nothing holds the offset: 0, even outside the first range.
      {"OutsideEveryRange", {{5, 9}, {12, 14}}, {{0, 0}, {4, 0}, {5, 0}, {10, 0}, {12, 1}, {15, 0}}},
      // A wider range opening inside a narrower one wins only once the narrower has ended.
      {"CrossingRanges", {{0, 20}, {2, 10}, {6, 16}}, {{5, 1}, {6, 1}, {10, 1}, {11, 2}, {16, 2}, {17, 0}}},
      {"NarrowerInsideAClosedOne", {{0, 100}, {10, 50}, {20, 30}, {40, 45}}, {{31, 1}, {40, 3}, {46, 1}, {51, 0}}},
      {"EndsAtTheLargestOffset", {{0, max}, {max - 1, max}, {max, max}}, {{0, 0}, {max - 1, 1}, {max, 2}}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopeIndex index(c.ranges);
    for (const auto& [offset, expected] : c.expected) EXPECT_EQ(index.innermost(offset), expected) << "at " << offset;
    expect_agrees_with_scan(c.ranges);
  }
}

// Random lists of ranges in a small space, so that ties, touching, equal, empty and
// reversed ranges all come up often; some lists are nested like real scopes, some not.
TEST(ScopeIndexTest, AgreesWithTheScanOnRandomRanges) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<uint64_t> offset(0, 40);
    size_t count = std::uniform_int_distribution<size_t>(0, 12)(random);
    bool nested = round % 2 == 0;
    Ranges ranges;
    for (size_t i = 0; i < count; ++i) {
      uint64_t a = offset(random), b = offset(random);
      if (nested && !ranges.empty()) {
        // Inside an earlier range, as scopes are.
        const auto& outer = ranges[std::uniform_int_distribution<size_t>(0, ranges.size() - 1)(random)];
        if (outer.start_byte <= outer.end_byte) {
          std::uniform_int_distribution<uint64_t> inside(outer.start_byte, outer.end_byte);
          a = inside(random);
          b = inside(random);
        }
      }
      if ((nested || round % 3 != 0) && a > b) std::swap(a, b);
      ranges.push_back(ScopeIndex::Range{a, b});
    }
    expect_agrees_with_scan(ranges);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vorkel
