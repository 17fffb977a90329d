#pragma once

// What a rewrite did, and the summary line that tells it.

#include <cstdint>
#include <ostream>

namespace vorkel {

// Edits written (summed over all files) and findings left alone because their change is
// unsafe and unsafe changes were not allowed.
struct ApplyCounts {
  uint64_t applied = 0;
  uint64_t skipped = 0;

  bool operator==(const ApplyCounts&) const = default;
};

// "applied {} change(s); skipped {} unsafe change(s)\n", the last line of `find --replace`
// and of `check --fix`.
void write_change_summary(std::ostream& out, const ApplyCounts& counts);

}  // namespace vorkel
