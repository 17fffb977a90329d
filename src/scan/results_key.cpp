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

std::string rule_cache_key(const CompiledRule& compiled, std::string_view root,
                           const ScanOptions& options,
                           const std::vector<std::string>& combined_excludes) {
  const Rule& rule = *compiled.rule;
  std::string key = "resolver-v1|check|";
  key += rule.id;
  key += "|";
  key += rule.query;
  key += "|";
  key += rule.message;
  key += "|";
  key += rule.severity;
  key += "|vars=";
  key += debug_render(compiled.variables);
  key += "|root=";
  key += lossy_utf8(root);
  key += "|include=";
  key += debug_render(options.include);
  key += "|rule_include=";
  key += debug_render(rule.include);
  key += "|exclude=";
  key += debug_render(combined_excludes);
  key += "|rule_exclude=";
  key += debug_render(rule.exclude);
  return key;
}

}  // namespace vorkel
