#pragma once

// The text search under requirements_met, which tests probe directly.

#include <span>
#include <string_view>
#include <vector>

namespace vorkel {

// For each of `texts`, whether it occurs in `source`. More than a few texts are searched
// together in one pass over the source, which ends once all are found.
std::vector<bool> texts_occurring(std::string_view source, std::span<const std::string_view> texts);

}  // namespace vorkel
