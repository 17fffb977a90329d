#pragma once

// A helper of the parser that its callers never need, published for its tests.

#include <string>
#include <string_view>

namespace vorkel {

// The name usage lines show: the last component of the first process argument, or the
// command name "vorkel" when it has none or is not UTF-8.
std::string program_name(std::string_view first_argument);

}  // namespace vorkel
