#pragma once

// The checks that turn one raw option value into its typed form. A failure is the message
// that the parser puts into its value-check usage error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "report/output_format.h"

namespace vorkel {

// `--num-workers`: an unsigned 64-bit decimal of at least 1.
Result<uint64_t> parse_num_workers(std::string_view text);

// `--max-matches`: an unsigned 64-bit decimal, 0 allowed, with the standard reading's
// three messages.
Result<uint64_t> parse_max_matches(std::string_view text);

// `--var KEY=VALUE`: split at the first "="; the key must be an identifier.
Result<std::pair<std::string, std::string>> parse_var_option(std::string_view text);

// `--format`: the exact name of a format, or nothing (the parser then reports the invalid
// value with the possible values). Bytes that are not UTF-8 never name a format.
std::optional<OutputFormat> parse_output_format(std::string_view text);

// The possible `--format` values in the order help and errors list them.
const std::vector<std::string>& output_format_names();

}  // namespace vorkel
