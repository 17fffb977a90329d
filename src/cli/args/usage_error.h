#pragma once

// The text of a usage error: "error: " and the message, the further lines of its kind, the
// hints, the usage line when the kind has one, and the pointer to --help.

#include <optional>
#include <vector>

#include "cli/args/styled_text.h"

namespace vorkel {

struct UsageError {
  StyledText message;
  std::vector<StyledText> lines;  // each written on a line of its own after the message
  std::vector<StyledText> hints;  // each written as "  tip: {}"
  std::optional<StyledText> usage;
};

StyledText render_usage_error(const UsageError& error);

}  // namespace vorkel
