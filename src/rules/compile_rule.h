#pragma once

// Preparing the rules of a configuration for a run: each rule's query parsed with its
// merged variables, and, for the check run, each rule's own file selection. Runs on the
// main thread before any file is read; the results are then only read.

#include <string>
#include <vector>

#include "base/result.h"
#include "rules/compiled_rule.h"
#include "rules/rule_config.h"
#include "scan/file_selector.h"

namespace vorkel {

// The configuration's variables overlaid by the rule's own (the rule wins on a shared name),
// then the rule's query parsed with them. A query that does not parse gives
// "rule `{id}`: {parser message}". `rule` must belong to `config`, which must outlive the
// result.
Result<CompiledRule> compile_rule(const RuleFile& config, const Rule& rule);

// compile_rule for every rule in configuration order; the first failure is the result and
// no later rule is parsed.
Result<std::vector<CompiledRule>> compile_rules(const RuleFile& config);

// The selector deciding which of a check run's files one rule looks at: the include groups
// are the `--include` patterns and the rule's `include`; the excludes are the run's combined
// excludes (`--exclude`, then the configuration's `exclude`) followed by the rule's
// `exclude`. Never consults git: with `--changed` the run's own selector already narrowed
// the file list. A pattern failure comes back unchanged, without the rule's id.
Result<FileSelector> build_rule_selector(const std::string& root,
                                         const std::vector<std::string>& include,
                                         const std::vector<std::string>& combined_excludes,
                                         const CompiledRule& compiled);

// build_rule_selector for every compiled rule in order; the first failure is the result.
Result<std::vector<FileSelector>> build_rule_selectors(const std::string& root,
                                                       const std::vector<std::string>& include,
                                                       const std::vector<std::string>& combined_excludes,
                                                       const std::vector<CompiledRule>& compiled);

}  // namespace vorkel
