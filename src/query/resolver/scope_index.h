#pragma once

// Finding the innermost scope at a byte offset without looking at every scope: a call in a
// file of many small functions would otherwise cost a pass over all of them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorkel {

class ScopeIndex {
 public:
  // A scope's byte range; it holds every offset p with start_byte <= p <= end_byte, so a
  // range whose end lies before its start holds nothing.
  struct Range {
    uint64_t start_byte = 0;
    uint64_t end_byte = 0;
  };

  // Holds nothing: every offset gives 0.
  ScopeIndex() = default;
  // Any list of ranges will do: nested, touching, overlapping, equal, empty or reversed.
  explicit ScopeIndex(const std::vector<Range>& ranges);

  // The index of the innermost range holding `position`: the narrowest (end_byte minus
  // start_byte), the first in the list of equally narrow ones; 0 when none holds it.
  size_t innermost(uint64_t position) const;

 private:
  // The answer is the same from one run's start up to the next run's start; before the
  // first run it is 0.
  struct Run {
    uint64_t start_byte;
    size_t range;
  };
  std::vector<Run> runs_;
};

}  // namespace vorkel
