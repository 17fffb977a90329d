#pragma once

// Parts of the regex wrapper that tests reach directly.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorkel {

// The multi-line "regex parse error:" text, with carets under source bytes [begin, end).
std::string regex_parse_error(std::string_view pattern, size_t begin, size_t end,
                              std::string_view description);

}  // namespace vorkel
