#pragma once

// vorkel's command line as data: the top-level command with `find`, `check` and
// `test-rules`, each argument bound to the field of `Cli` that receives its value.

#include "cli/args/definitions.h"
#include "cli/cli.h"

namespace vorkel {

// The definition that fills `cli` as it is parsed: entering a subcommand makes its command
// the one `cli` holds, and each value is stored in that command's field. `cli` must outlive
// the parse.
CommandDefinition build_command_line(Cli& cli);

}  // namespace vorkel
