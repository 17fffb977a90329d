#pragma once

#include <string>
#include <string_view>

namespace vorkel {

// Two FNV-1a 64-bit passes over the bytes, the second with the offset basis's 32-bit
// halves swapped, as 32 lower-case hex digits, first pass first.
std::string content_hash(std::string_view bytes);

}  // namespace vorkel
