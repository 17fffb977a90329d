#pragma once

// What the tests of base/regex/ reach below regex.h. Nothing outside the folder includes
// this but tests.

#include <re2/re2.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorkel {

// The options every pattern is compiled with, the size limit included: the engine-limit
// tests compile with them to pin RE2's limits, the regex tests to compare with RE2 alone.
RE2::Options regex_engine_options();

// The multi-line "regex parse error:" text, with carets under source bytes [begin, end): the
// regex tests pin its layout at the edges (an empty pattern, a fault at the end).
std::string regex_parse_error(std::string_view pattern, size_t begin, size_t end,
                              std::string_view description);

}  // namespace vorkel
