#pragma once

// The `test-rules` subcommand: every rule's own `valid` and `invalid` examples.

#include <ostream>

#include "base/result.h"
#include "cli/cli.h"

namespace vorkel {

// Runs `test-rules` and returns its exit status: 1 with every failing example printed on
// `err`, one line each; 0 after "all rule examples passed" on `out`. Without `--rules` the
// configuration is searched upward from the current directory.
Result<int> run_test_rules_command(const TestRulesCommand& command, std::ostream& out,
                                   std::ostream& err);

}  // namespace vorkel
