#pragma once

// What the tests of cli/args/ reach below its public headers. Nothing outside the folder
// includes this but tests.

#include <string_view>

namespace vorkel {

// The exact measure on known pairs, where similar_candidates shows only who passes 0.7.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace vorkel
