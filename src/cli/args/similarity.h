#pragma once

// Similarity of mistyped words to the names the user may have meant, for the hints of
// usage errors.

#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// The candidates whose similarity to `typed` is greater than 0.7, least similar first;
// equally similar candidates keep their given order, so the last one is the hint to give.
std::vector<std::string> similar_candidates(std::string_view typed,
                                            const std::vector<std::string>& candidates);

}  // namespace vorkel
