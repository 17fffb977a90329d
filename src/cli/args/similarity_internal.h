#pragma once

// The measure behind the hints of similarity.h, published for its tests.

#include <string_view>

namespace vorkel {

// The Jaro similarity of two texts, compared by Unicode scalar value (bytes that are not
// UTF-8 count as U+FFFD): 1 for two empty texts, 0 when only one is empty.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace vorkel
