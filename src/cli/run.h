#pragma once

// The driver: parses the command line, runs the chosen subcommand and returns the exit
// status (0, 1 or 2).

#include <ostream>
#include <string>
#include <vector>

#include "cli/args/color.h"

namespace vorkel {

// The process: its arguments, environment, standard output and standard error. A reader of
// standard output that went away ends the program quietly.
int run(int argc, char** argv);

// The same over given arguments (the program's path first), environment and streams.
int run_command_line(const std::vector<std::string>& args, const TerminalEnvironment& environment,
                     std::ostream& out, std::ostream& err);

}  // namespace vorkel
