#pragma once

// Ordered text-to-text map with byte-wise key order: query variables and match captures.
// std::string compares with char_traits<char>, which compares as unsigned char, so the
// order is byte order.

#include <map>
#include <string>
#include <vector>

namespace vorkel {

using StringMap = std::map<std::string, std::string>;

// Debug renderings that enter cache and results keys:
//   text  -> "..." in the quoted debug form
//   list  -> ["a", "b"]           (an empty list is [])
//   map   -> {"k": "v", "k2": "v2"} (an empty map is {})
std::string debug_render(const StringMap& map);
std::string debug_render(const std::vector<std::string>& list);
std::string debug_render(const std::vector<std::vector<std::string>>& lists);

}  // namespace vorkel
