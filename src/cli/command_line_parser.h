#pragma once

// Parses the process arguments against the command definition. Help, the version, a call
// without arguments and every usage error end in a `ParserExit`: the text to write, the
// stream it goes to and the exit status. Anything else is a well-formed command line.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/command_definition.h"
#include "cli/parsed_args.h"
#include "cli/styled_text.h"

namespace vorkel {

enum class StreamId { Out, Err };

struct ParserExit {
  StreamId stream = StreamId::Err;
  StyledText text;
  int status = 2;
};

// The name usage lines show: the last component of the first process argument, or the
// command name "vorkel" when it has none or is not UTF-8.
std::string program_name(std::string_view first_argument);

// `command` is a definition completed by with_parser_arguments; `args` are all process
// arguments, the program's own path first.
std::variant<ParsedCommandLine, ParserExit> parse_arguments(const CommandSpec& command,
                                                            const std::vector<std::string>& args);

// The whole road: build the definition, parse, read the typed result.
std::variant<Cli, ParserExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace vorkel
