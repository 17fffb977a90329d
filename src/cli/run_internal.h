#pragma once

// The driver over what `run` reads from the process, published for its tests.

#include <ostream>
#include <string>
#include <vector>

#include "cli/args/color.h"

namespace vorkel {

// `run` over given arguments (the program's path first), environment and streams.
int run_command_line(const std::vector<std::string>& args, const TerminalEnvironment& environment,
                     std::ostream& out, std::ostream& err);

}  // namespace vorkel
