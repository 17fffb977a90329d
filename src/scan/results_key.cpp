#include "scan/results_key.h"

#include "base/string_map.h"
#include "base/text.h"

namespace vorkel {
namespace {

// Appends "|{label}={value}", one labelled part of a results key.
void add_part(std::string& key, std::string_view label, std::string_view value) {
  key += '|';
  key += label;
  key += '=';
  key += value;
}

}  // namespace

std::string find_results_key(std::string_view identity, std::string_view root,
                             const ScanOptions& options) {
  std::string key = "resolver-v1|";
  key += identity;
  add_part(key, "root", lossy_utf8(root));
  add_part(key, "include", debug_render(options.include));
  add_part(key, "required", debug_render(options.required));
  add_part(key, "exclude", debug_render(options.exclude));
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
  add_part(key, "vars", debug_render(compiled.variables));
  add_part(key, "root", lossy_utf8(root));
  add_part(key, "include", debug_render(options.include));
  add_part(key, "rule_include", debug_render(rule.include));
  add_part(key, "exclude", debug_render(combined_excludes));
  add_part(key, "rule_exclude", debug_render(rule.exclude));
  return key;
}

}  // namespace vorkel
