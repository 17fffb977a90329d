#pragma once

// The results keys that name one request inside the result cache. Every option that can
// change a request's findings enters its key, so a changed request never reuses stale
// findings; texts, lists and maps enter through their debug renderings.

#include <string>
#include <string_view>
#include <vector>

#include "rules/compiled_rule.h"
#include "scan/scan_options.h"

namespace vorkel {

// "resolver-v1|{identity}|root={root}|include={}|required={}|exclude={}": the identity
// unchanged, the root as given (lossy UTF-8, so `src` and `./src` differ), the patterns
// rendered.
std::string find_results_key(std::string_view identity, std::string_view root,
                             const ScanOptions& options);

// One rule's key in a check run:
// "resolver-v1|check|{id}|{query}|{message}|{severity}|vars={}|root={}|include={}|
// rule_include={}|exclude={}|rule_exclude={}". Everything that can change the rule's findings
// enters it: the rule's texts unchanged, its merged variables, the root as given (lossy
// UTF-8), the `--include` patterns, the rule's include, the run's combined excludes
// (`--exclude`, then the configuration's) and the rule's exclude. The texts are joined bare,
// so two different rules can meet in one key (mark_shared_results_keys).
std::string rule_cache_key(const CompiledRule& compiled, std::string_view root,
                           const ScanOptions& options,
                           const std::vector<std::string>& combined_excludes);

}  // namespace vorkel
