#include "query/resolver/scope_index.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>

namespace vorkel {

// A sweep over the offsets in increasing order, with the ranges open at the sweep's offset
// on a heap, narrowest and then first on top. The answer can only change where a range
// opens or just past the end of the top one; a range that ends while another is on top is
// dropped when it comes up. This holds for any ranges, not only for nested ones.
ScopeIndex::ScopeIndex(const std::vector<Range>& ranges) {
  std::vector<size_t> by_start;
  by_start.reserve(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].start_byte <= ranges[i].end_byte) by_start.push_back(i);
  }
  auto start_of = [&](size_t i) { return ranges[i].start_byte; };
  auto end_of = [&](size_t i) { return ranges[i].end_byte; };
  std::sort(by_start.begin(), by_start.end(), [&](size_t a, size_t b) { return start_of(a) < start_of(b); });

  using Open = std::pair<uint64_t, size_t>;  // width, index
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
  size_t next = 0;
  size_t answer = 0;
  for (;;) {
    bool opens = next < by_start.size();
    bool closes = !open.empty() && end_of(open.top().second) != UINT64_MAX;
    if (!opens && !closes) break;
    uint64_t at = opens ? start_of(by_start[next]) : end_of(open.top().second) + 1;
    if (opens && closes) at = std::min(at, end_of(open.top().second) + 1);
    for (; next < by_start.size() && start_of(by_start[next]) == at; ++next) {
      size_t i = by_start[next];
      open.emplace(end_of(i) - start_of(i), i);
    }
    while (!open.empty() && end_of(open.top().second) < at) open.pop();
    size_t innermost = open.empty() ? 0 : open.top().second;
    if (innermost != answer) {
      runs_.push_back(Run{at, innermost});
      answer = innermost;
    }
  }
}

size_t ScopeIndex::innermost(uint64_t position) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                [](uint64_t p, const Run& run) { return p < run.start_byte; });
  return after == runs_.begin() ? 0 : std::prev(after)->range;
}

}  // namespace vorkel
