#pragma once

// Preparing the rules of a configuration for a run: each rule's query parsed with its
// merged variables. Runs on the
// main thread before any file is read; the results are then only read.

#include <string>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "rules/rule_config.h"

namespace vorkel {

// The configuration's variables overlaid by the rule's own (the rule wins on a shared name),
// then the rule's query parsed with them. A query that does not parse gives
// "rule `{id}`: {parser message}". `rule` must belong to `config`, which must outlive the
// result.
Result<CompiledRule> compile_rule(const RuleFile& config, const Rule& rule);

// compile_rule for every rule in configuration order; the first failure is the result and
// no later rule is parsed.
Result<std::vector<CompiledRule>> compile_rules(const RuleFile& config);

}  // namespace vorkel
