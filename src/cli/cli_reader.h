#pragma once

// Reads the parser's matches into the typed command line, field by argument id.

#include "cli/cli.h"
#include "cli/parsed_args.h"

namespace vorkel {

// `parsed` must come from a successful parse of the definition of build_command_line, so
// every value has passed its check and every required argument is there.
Cli read_cli(const ParsedCommandLine& parsed);
SearchArgs read_search_options(const ParsedCommandLine& parsed);
OutputArgs read_output_options(const ParsedCommandLine& parsed);

}  // namespace vorkel
