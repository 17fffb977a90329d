#pragma once

// Help screens, usage strings and the version line of a command definition.

#include <string_view>

#include "cli/args/definitions.h"
#include "cli/args/styled_text.h"

namespace vorkel {

// `name` is how the command is called: the program's file name, followed for a subcommand
// by a blank and the subcommand's name.
StyledText usage_string(const CommandDefinition& command, std::string_view name);
StyledText render_help(const CommandDefinition& command, std::string_view name);
// "vorkel 0.3.0\n": the command's own name, whatever the program file is called.
StyledText version_line(const CommandDefinition& command);

}  // namespace vorkel
