/*
 * Writes the rewrite's tally of applied and skipped changes as one newline-ended line.
 */
#include "rewrite/apply_counts.h"

namespace vorkel {

void write_change_summary(std::ostream& out, const ApplyCounts& counts) {
  // Counts print as plain decimals with a fixed "(s)", so one edit reads "applied 1 change(s)".
  out << "applied " << counts.applied << " change(s); skipped " << counts.skipped
      << " unsafe change(s)\n";
}

}  // namespace vorkel
