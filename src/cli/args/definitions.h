#pragma once

// The definitions of commands and their arguments (options and positionals): a command line
// as data. One table of arguments per command feeds the parser, the help screens and the
// usage errors alike. Each argument carries the reader that stores its value in the caller's
// typed result, so a value is read once, where it is checked.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorkel {

enum class ArgKind {
  Positional,           // one required value, by position
  OptionalPositionals,  // any number of values, by position (only `help COMMAND...`)
  Value,                // --opt VALUE, at most once
  List,                 // --opt VALUE, any number of times, values kept in order
  Flag,                 // --opt, at most once
};

// What the parser asks of a raw value before the argument's reader sees it.
enum class ValueCheck {
  None,    // flags
  Path,    // any non-empty bytes
  Text,    // any UTF-8 text
  Choice,  // exactly one of the argument's possible values
};

// What reaching a flag does: record it, or print help or the version and stop.
enum class FlagAction { Record, Help, Version };

// Takes one checked value of an argument (empty for a flag) into the caller's typed result,
// or refuses it with the message of a value-check usage error.
using ValueReader = std::function<Status(std::string_view value)>;

struct ArgumentDefinition {
  ArgKind kind = ArgKind::Flag;
  std::string long_name;  // without "--"; empty for positionals
  char short_name = 0;    // 0 when the option has no short form
  std::string value_name;
  std::optional<std::string> default_value;
  ValueCheck check = ValueCheck::None;
  std::vector<std::string> possible_values;  // for ValueCheck::Choice, in the order shown
  std::string help;
  FlagAction action = FlagAction::Record;
  ValueReader read;  // empty for the parser's own arguments

  bool is_positional() const {
    return kind == ArgKind::Positional || kind == ArgKind::OptionalPositionals;
  }
  bool takes_value() const { return kind == ArgKind::Value || kind == ArgKind::List; }
};

struct CommandDefinition {
  std::string name;
  std::string about;
  std::string version;  // top level only
  std::vector<ArgumentDefinition> args;
  std::vector<CommandDefinition> subcommands;
  bool prints_help = false;  // the parser's `help` subcommand
  // Run when the parser enters this subcommand, before it reads any of its arguments.
  std::function<void()> entered;

  const CommandDefinition* find_subcommand(std::string_view word) const;
  const ArgumentDefinition* find_long(std::string_view name) const;
  const ArgumentDefinition* find_short(char name) const;
  std::vector<const ArgumentDefinition*> positionals() const;
  std::vector<const ArgumentDefinition*> options() const;
  // Options other than the parser's own help and version flags.
  bool has_own_options() const;
};

// The pieces of an argument table.
ArgumentDefinition positional(std::string value_name, ValueCheck check, ValueReader read);
ArgumentDefinition option(ArgKind kind, std::string long_name, std::string value_name,
                          ValueCheck check, std::string help, ValueReader read);
ArgumentDefinition flag(std::string long_name, std::string help, ValueReader read);
ArgumentDefinition with_short(ArgumentDefinition arg, char short_name);
ArgumentDefinition with_default(ArgumentDefinition arg, std::string value);
ArgumentDefinition with_possible_values(ArgumentDefinition arg, std::vector<std::string> values);

// What the parser adds of its own: `-h`/`--help` everywhere, `-V`/`--version` at the top
// level and the `help` subcommand after the others.
CommandDefinition with_parser_arguments(CommandDefinition command);

// "<PATH>", "[COMMAND]...", "--num-workers <NUM_WORKERS>" or "--quiet": how an argument
// is shown in usage lines, help entries and messages.
std::string display_form(const ArgumentDefinition& arg);

}  // namespace vorkel
