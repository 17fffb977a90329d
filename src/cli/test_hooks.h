#pragma once

// What the tests of cli/ reach below its public headers. Nothing outside the folder
// includes this but tests.

#include <ostream>
#include <string>
#include <vector>

#include "cli/args/color.h"

namespace vorkel {

// Colour per stream and terminal, which `run` decides from the real process alone.
int run_command_line(const std::vector<std::string>& args, const TerminalEnvironment& environment,
                     std::ostream& out, std::ostream& err);

}  // namespace vorkel
