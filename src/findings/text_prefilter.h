#pragma once

// Deciding from a file's text alone which queries can match in it (see
// query/required_text.h), so that a file no pending query can match gets neither a scope
// table nor a walk.

#include <span>
#include <string_view>
#include <vector>

#include "query/required_text.h"

namespace vorkel {

// For each requirement, whether `source` meets it; the texts of all are searched at once.
std::vector<bool> requirements_met(std::string_view source,
                                   std::span<const TextRequirement> requirements);

}  // namespace vorkel
