#pragma once

// Parts of the regex wrapper that tests reach directly.

#include <re2/re2.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorkel {

// The options every pattern is compiled with, the size limit included.
RE2::Options regex_engine_options();

// The multi-line "regex parse error:" text, with carets under source bytes [begin, end).
std::string regex_parse_error(std::string_view pattern, size_t begin, size_t end,
                              std::string_view description);

}  // namespace vorkel
