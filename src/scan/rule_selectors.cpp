#include "scan/rule_selectors.h"

#include <utility>

#include "scan/rule_selectors_internal.h"

namespace vorkel {

Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled) {
  const Rule& rule = *compiled.rule;
  std::vector<std::vector<std::string>> include_groups = {include, rule.include};
  std::vector<std::string> excludes = combined_excludes;
  excludes.insert(excludes.end(), rule.exclude.begin(), rule.exclude.end());
  return build_file_selector(root, include_groups, excludes, /*changed=*/false);
}

Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled) {
  std::vector<FileSelector> selectors;
  selectors.reserve(compiled.size());
  for (const CompiledRule& rule : compiled) {
    Result<FileSelector> one = build_rule_selector(root, include, combined_excludes, rule);
    if (!one.ok()) return std::move(one).take_error();
    selectors.push_back(std::move(*one));
  }
  return selectors;
}

}  // namespace vorkel
