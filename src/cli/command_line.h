#pragma once

// vorkel's command line read into its typed form.

#include <string>
#include <variant>
#include <vector>

#include "cli/args/command_line_parser.h"
#include "cli/cli.h"

namespace vorkel {

// The whole road: build the definition, parse `args` (the program's own path first) and
// hand back the `Cli` its readers filled, or how the parser ends the process.
std::variant<Cli, ParserExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace vorkel
