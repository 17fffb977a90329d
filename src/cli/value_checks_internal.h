#pragma once

// The way back from a format to its name, published for the tests of value_checks.h.

#include <string_view>

#include "report/output_format.h"

namespace vorkel {

// The command-line name of a format: "text", "json", "jsonl" or "sarif".
std::string_view output_format_name(OutputFormat format);

}  // namespace vorkel
