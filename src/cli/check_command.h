#pragma once

// The `check` subcommand: the configured rules over a file or a directory tree, reported
// and, with `--fix`, rewritten through the rules' changes.

#include <ostream>

#include "base/result.h"
#include "cli/cli.h"

namespace vorkel {

// Runs `check` and returns its exit status: 1 when there is at least one finding of any
// severity (with `--fix`, the findings as found before the rewrite), else 0. The report and,
// with `--fix`, the change summary go to `out`, after the files were rewritten. Failures are
// returned as messages for the driver to print.
Result<int> run_check_command(const CheckCommand& command, std::ostream& out);

}  // namespace vorkel
