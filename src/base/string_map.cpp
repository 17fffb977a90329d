/*
 * Renders string maps, string lists and lists of lists as bracketed debug text for cache and
 * results keys. Every text goes through quoted_debug, and the nested form calls the list form for
 * each inner list, so both share one layout.
 */
#include "base/string_map.h"

#include "base/debug_text.h"

namespace vorkel {

std::string debug_render(const StringMap& map) {
  std::string out = "{";
  bool first = true;
  // The map is ordered by key bytes, so maps with the same entries always render the same.
  for (const auto& [key, value] : map) {
    if (!first) out += ", ";
    first = false;
    out += quoted_debug(key);
    out += ": ";
    out += quoted_debug(value);
  }
  out += "}";
  return out;
}

std::string debug_render(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted_debug(list[i]);
  }
  out += "]";
  return out;
}

std::string debug_render(const std::vector<std::vector<std::string>>& lists) {
  std::string out = "[";
  for (size_t i = 0; i < lists.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_render(lists[i]);
  }
  out += "]";
  return out;
}

}  // namespace vorkel
