/*
 * Builds and searches the argument tables of commands. The builder functions return a fresh
 * ArgumentDefinition by value, and the with_ functions take one by value and return it changed, so
 * calls nest, as in with_short(flag(...), 'h'). The lookups scan a command's args in table order
 * and return pointers into that vector, which stay valid only while the vector is not changed.
 * with_parser_arguments belongs on a finished top-level table, because it copies the help flag
 * only into the subcommands present when it runs.
 */
#include "cli/args/definitions.h"

#include <utility>

namespace vorkel {

// The first subcommand whose name equals word, or null; the whole name must match, with no prefix
// or case folding.
const CommandDefinition* CommandDefinition::find_subcommand(std::string_view word) const {
  for (const CommandDefinition& sub : subcommands)
    if (sub.name == word) return &sub;
  return nullptr;
}

// Positionals are skipped, so their empty long_name never matches an empty name.
const ArgumentDefinition* CommandDefinition::find_long(std::string_view name) const {
  for (const ArgumentDefinition& arg : args)
    if (!arg.is_positional() && arg.long_name == name) return &arg;
  return nullptr;
}

// The test for 0 keeps a lookup of '\0' from matching every argument that has no short form.
const ArgumentDefinition* CommandDefinition::find_short(char name) const {
  for (const ArgumentDefinition& arg : args)
    if (arg.short_name != 0 && arg.short_name == name) return &arg;
  return nullptr;
}

// Keeps table order, which is the order usage_string and render_help show the positionals in.
std::vector<const ArgumentDefinition*> CommandDefinition::positionals() const {
  std::vector<const ArgumentDefinition*> out;
  for (const ArgumentDefinition& arg : args)
    if (arg.is_positional()) out.push_back(&arg);
  return out;
}

std::vector<const ArgumentDefinition*> CommandDefinition::options() const {
  std::vector<const ArgumentDefinition*> out;
  for (const ArgumentDefinition& arg : args)
    if (!arg.is_positional()) out.push_back(&arg);
  return out;
}

// Only Record actions count, so a table holding just the added help and version flags gives false
// and the usage line leaves out [OPTIONS].
bool CommandDefinition::has_own_options() const {
  for (const ArgumentDefinition& arg : args)
    if (!arg.is_positional() && arg.action == FlagAction::Record) return true;
  return false;
}

ArgumentDefinition positional(std::string value_name, ValueCheck check, ValueReader read) {
  ArgumentDefinition arg;
  arg.kind = ArgKind::Positional;
  arg.value_name = std::move(value_name);
  arg.check = check;
  arg.read = std::move(read);
  return arg;
}

ArgumentDefinition option(ArgKind kind, std::string long_name, std::string value_name,
                          ValueCheck check, std::string help, ValueReader read) {
  ArgumentDefinition arg;
  arg.kind = kind;
  arg.long_name = std::move(long_name);
  arg.value_name = std::move(value_name);
  arg.check = check;
  arg.help = std::move(help);
  arg.read = std::move(read);
  return arg;
}

ArgumentDefinition flag(std::string long_name, std::string help, ValueReader read) {
  return option(ArgKind::Flag, std::move(long_name), "", ValueCheck::None, std::move(help),
                std::move(read));
}

ArgumentDefinition with_short(ArgumentDefinition arg, char short_name) {
  arg.short_name = short_name;
  return arg;
}

ArgumentDefinition with_default(ArgumentDefinition arg, std::string value) {
  arg.default_value = std::move(value);
  return arg;
}

ArgumentDefinition with_possible_values(ArgumentDefinition arg, std::vector<std::string> values) {
  arg.check = ValueCheck::Choice;
  arg.possible_values = std::move(values);
  return arg;
}

CommandDefinition with_parser_arguments(CommandDefinition command) {
  // The help flag is pushed after each table's own arguments, so it is listed last in every
  // Options section; the subcommands of a subcommand do not receive it.
  ArgumentDefinition help = with_short(flag("help", "Print help", nullptr), 'h');
  help.action = FlagAction::Help;
  for (CommandDefinition& sub : command.subcommands) sub.args.push_back(help);
  command.args.push_back(help);

  // Version goes only into the top-level args, after help.
  ArgumentDefinition version = with_short(flag("version", "Print version", nullptr), 'V');
  version.action = FlagAction::Version;
  command.args.push_back(version);

  // The help subcommand takes every later word as a subcommand name and has no options.
  CommandDefinition help_command;
  // This is added after the loop above, so it is not given the -h flag, and it is listed last
  // under Commands.
  help_command.name = "help";
  help_command.about = "Print this message or the help of the given subcommand(s)";
  help_command.prints_help = true;
  ArgumentDefinition topics = positional("COMMAND", ValueCheck::Text, nullptr);
  // Changed from Positional so the argument is shown as [COMMAND]... and stands for any number of
  // words.
  topics.kind = ArgKind::OptionalPositionals;
  topics.help = "Print help for the subcommand(s)";
  help_command.args.push_back(topics);
  command.subcommands.push_back(std::move(help_command));
  return command;
}

std::string display_form(const ArgumentDefinition& arg) {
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
