#pragma once

// The rules' own examples, run by `test-rules`: every `valid` example must produce no
// finding and every `invalid` example at least one. Examples go through the same per-file
// matching as real files, with the rule's identity, so suppression comments work inside
// them. Main thread only; nothing is read from or written to disk.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "rules/rule_config.h"

namespace vorkel {

// One line per misbehaving example, rules in configuration order, each rule's `valid`
// examples before its `invalid` ones, each list numbered from 1:
//   "{id} valid example {n} unexpectedly matched"
//   "{id} invalid example {n} did not match"
// An empty list means every example behaved. A rule that does not compile, a parser that
// cannot be made or an example that does not parse ends the call with that message, and
// the lines gathered so far are dropped.
Result<std::vector<std::string>> run_rule_self_tests(const RuleFile& config);

}  // namespace vorkel
