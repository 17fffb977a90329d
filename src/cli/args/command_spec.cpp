/*
 * Builds command and argument definitions and answers the lookups the parser makes on them. The
 * builder functions return modified copies, so calls nest, e.g.
 * with_default(with_possible_values(option(...), ...), ...). with_parser_arguments completes a
 * definition with help and version flags and a help subcommand; the parser relies on these being
 * present. display_form gives the spelling used in usage and error lines.
 */
#include "cli/args/command_spec.h"

#include <utility>

namespace vorkel {

const CommandSpec* CommandSpec::find_subcommand(std::string_view word) const {
  // A linear search by exact name; the first match wins when names repeat.
  for (const CommandSpec& sub : subcommands)
    if (sub.name == word) return &sub;
  return nullptr;
}

const ArgSpec* CommandSpec::find_long(std::string_view name) const {
  for (const ArgSpec& arg : args)
    if (!arg.is_positional() && arg.long_name == name) return &arg;
  return nullptr;
}

const ArgSpec* CommandSpec::find_short(char name) const {
  for (const ArgSpec& arg : args)
    if (arg.short_name != 0 && arg.short_name == name) return &arg;
  return nullptr;
}

std::vector<const ArgSpec*> CommandSpec::positionals() const {
  std::vector<const ArgSpec*> out;
  // Definition order is kept, and the parser fills positionals in this order.
  for (const ArgSpec& arg : args)
    if (arg.is_positional()) out.push_back(&arg);
  return out;
}

std::vector<const ArgSpec*> CommandSpec::options() const {
  std::vector<const ArgSpec*> out;
  for (const ArgSpec& arg : args)
    if (!arg.is_positional()) out.push_back(&arg);
  return out;
}

bool CommandSpec::has_own_options() const {
  for (const ArgSpec& arg : args)
    if (!arg.is_positional() && arg.action == FlagAction::Record) return true;
  return false;
}

ArgSpec positional(std::string value_name, ValueCheck check, ValueReader read) {
  ArgSpec arg;
  arg.kind = ArgKind::Positional;
  arg.value_name = std::move(value_name);
  arg.check = check;
  arg.read = std::move(read);
  return arg;
}

ArgSpec option(ArgKind kind, std::string long_name, std::string value_name, ValueCheck check,
               std::string help, ValueReader read) {
  ArgSpec arg;
  arg.kind = kind;
  arg.long_name = std::move(long_name);
  arg.value_name = std::move(value_name);
  arg.check = check;
  arg.help = std::move(help);
  arg.read = std::move(read);
  return arg;
}

ArgSpec flag(std::string long_name, std::string help, ValueReader read) {
  // A flag has no value name and no check; its reader receives the empty value.
  return option(ArgKind::Flag, std::move(long_name), "", ValueCheck::None, std::move(help),
                std::move(read));
}

ArgSpec with_short(ArgSpec arg, char short_name) {
  arg.short_name = short_name;
  return arg;
}

ArgSpec with_default(ArgSpec arg, std::string value) {
  arg.default_value = std::move(value);
  return arg;
}

ArgSpec with_possible_values(ArgSpec arg, std::vector<std::string> values) {
  // Setting the choice check here overrides whatever check the argument had.
  arg.check = ValueCheck::Choice;
  arg.possible_values = std::move(values);
  return arg;
}

CommandSpec with_parser_arguments(CommandSpec command) {
  ArgSpec help = with_short(flag("help", "Print help", nullptr), 'h');
  help.action = FlagAction::Help;
  // The help flag is copied into each direct subcommand and the command itself; version goes only
  // to the command.
  for (CommandSpec& sub : command.subcommands) sub.args.push_back(help);
  command.args.push_back(help);

  ArgSpec version = with_short(flag("version", "Print version", nullptr), 'V');
  version.action = FlagAction::Version;
  command.args.push_back(version);

  // The help subcommand takes every later word as a subcommand name and has no options.
  CommandSpec help_command;
  help_command.name = "help";
  help_command.about = "Print this message or the help of the given subcommand(s)";
  help_command.prints_help = true;
  ArgSpec topics = positional("COMMAND", ValueCheck::Text, nullptr);
  // Optional positionals take any number of words, none required, so "help" alone is accepted.
  topics.kind = ArgKind::OptionalPositionals;
  topics.help = "Print help for the subcommand(s)";
  help_command.args.push_back(topics);
  command.subcommands.push_back(std::move(help_command));
  return command;
}

std::string display_form(const ArgSpec& arg) {
  switch (arg.kind) {
    case ArgKind::Positional: return "<" + arg.value_name + ">";
    case ArgKind::OptionalPositionals: return "[" + arg.value_name + "]...";
    case ArgKind::Value:
    case ArgKind::List: return "--" + arg.long_name + " <" + arg.value_name + ">";
    case ArgKind::Flag: return "--" + arg.long_name;
  }
  // Reached only for a kind value outside the enumerators.
  return "";
}

}  // namespace vorkel
