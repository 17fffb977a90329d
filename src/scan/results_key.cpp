#include "scan/results_key.h"

#include "base/string_map.h"
#include "base/text.h"

namespace vorkel {

std::string find_results_key(std::string_view identity, std::string_view root,
                             const ScanOptions& options) {
  std::string key = "resolver-v1|";
  key += identity;
  key += "|root=";
  key += lossy_utf8(root);
  key += "|include=";
  key += debug_render(options.include);
  key += "|required=";
  key += debug_render(options.required);
  key += "|exclude=";
  key += debug_render(options.exclude);
  return key;
}

}  // namespace vorkel
