#pragma once

// The `find` subcommand: one query over a file or a directory tree, reported and, with
// `--replace`, rewritten.

#include <ostream>

#include "base/result.h"
#include "cli/cli.h"

namespace vorkel {

// Runs `find` and returns its exit status: 1 with `--fail-on-match` and at least one finding,
// else 0. The report and the change summary go to `out`; the report is flushed before any
// file is rewritten, and when it could not be written no file is rewritten and the status is 2
// (the caller tells why). Failures are returned as messages for the driver to print.
Result<int> run_find_command(const FindCommand& command, std::ostream& out);

}  // namespace vorkel
