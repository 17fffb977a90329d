#pragma once

// Parses the process arguments against a command definition. Help, the version, a call
// without arguments and every usage error end in a `ParserExit`: the text to write, the
// stream it goes to and the exit status. Anything else is a well-formed command line, whose
// values the arguments' readers have stored.

#include <optional>
#include <string>
#include <vector>

#include "cli/args/definitions.h"
#include "cli/args/styled_text.h"

namespace vorkel {

enum class StreamId { Out, Err };

struct ParserExit {
  StreamId stream = StreamId::Err;
  StyledText text;
  int status = 2;
};

// `command` is a definition completed by with_parser_arguments; `args` are all process
// arguments, the program's own path first. Each value is checked and handed to its
// argument's reader once, as it is met; a default is read when its option was not given.
// Nothing is returned when the whole line was read.
std::optional<ParserExit> parse_arguments(const CommandDefinition& command,
                                          const std::vector<std::string>& args);

}  // namespace vorkel
