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

// A key holds some texts bare: a query, a rule's id, message and severity, the root. Where
// none of them holds a "|", the key is the documented one below. Otherwise the "|" inside
// them could spell another request's key, so the key takes a form of its own: it begins
// "resolver-v1|quoted|" (which no documented key does) and every bare text is written in
// its quoted debug form, so the parts can no longer run into each other.

// "resolver-v1|find|{query}|vars={}|root={root}|include={}|required={}|exclude={}": the
// query unchanged, the variables rendered, the root as given (lossy UTF-8, so `src` and
// `./src` differ), the patterns rendered.
std::string find_results_key(const FindIdentity& identity, std::string_view root,
                             const ScanOptions& options);

// One rule's key in a check run:
// "resolver-v1|check|{id}|{query}|{message}|{severity}|vars={}|root={}|include={}|
// rule_include={}|exclude={}|rule_exclude={}". Everything that can change the rule's findings
// enters it: the rule's texts unchanged, its merged variables, the root as given (lossy
// UTF-8), the `--include` patterns, the rule's include, the run's combined excludes
// (`--exclude`, then the configuration's) and the rule's exclude.
std::string rule_cache_key(const CompiledRule& compiled, std::string_view root,
                           const ScanOptions& options,
                           const std::vector<std::string>& combined_excludes);

}  // namespace vorkel
