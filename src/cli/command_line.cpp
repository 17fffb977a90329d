/*
 * Builds a definition bound to a local `Cli`, parses against it, and returns that filled `Cli` or
 * the parser's exit.
 */
#include "cli/command_line.h"

#include <utility>

#include "cli/command_definition.h"

namespace vorkel {

std::variant<Cli, ParserExit> parse_command_line(const std::vector<std::string>& args) {
  Cli cli;
  CommandDefinition definition = with_parser_arguments(build_command_line(cli));
  if (std::optional<ParserExit> exit = parse_arguments(definition, args)) return std::move(*exit);
  return cli;
}

}  // namespace vorkel
