/*
 * Assembles the usage-error text from its parts in a fixed order, with newlines between the parts.
 */
#include "cli/args/usage_error.h"

namespace vorkel {

StyledText render_usage_error(const UsageError& error) {
  StyledText out;
  out.styled(Style::Error, "error:").plain(" ").append(error.message);
  for (const StyledText& line : error.lines) out.plain("\n").append(line);
  // A blank line sets the hints apart from the message, and it is written only when there are
  // hints.
  if (!error.hints.empty()) out.plain("\n");
  for (const StyledText& hint : error.hints)
    out.plain("\n  ").styled(Style::Valid, "tip:").plain(" ").append(hint);
  // Without a usage, both the Usage: line and its blank line are left out.
  if (error.usage) out.plain("\n\n").styled(Style::Header, "Usage:").plain(" ").append(*error.usage);
  out.plain("\n\nFor more information, try '").styled(Style::Literal, "--help").plain("'.\n");
  return out;
}

}  // namespace vorkel
