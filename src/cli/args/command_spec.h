#pragma once

// A command line as data: one table of arguments per command feeds the parser, the help
// screens and the usage errors alike. Each argument carries the reader that stores its
// value in the caller's typed result, so a value is read once, where it is checked.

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

struct ArgSpec {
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

struct CommandSpec {
  std::string name;
  std::string about;
  std::string version;  // top level only
  std::vector<ArgSpec> args;
  std::vector<CommandSpec> subcommands;
  bool prints_help = false;  // the parser's `help` subcommand
  // Run when the parser enters this subcommand, before it reads any of its arguments.
  std::function<void()> entered;

  const CommandSpec* find_subcommand(std::string_view word) const;
  const ArgSpec* find_long(std::string_view name) const;
  const ArgSpec* find_short(char name) const;
  std::vector<const ArgSpec*> positionals() const;
  std::vector<const ArgSpec*> options() const;
  // Options other than the parser's own help and version flags.
  bool has_own_options() const;
};

// The pieces of an argument table.
ArgSpec positional(std::string value_name, ValueCheck check, ValueReader read);
ArgSpec option(ArgKind kind, std::string long_name, std::string value_name, ValueCheck check,
               std::string help, ValueReader read);
ArgSpec flag(std::string long_name, std::string help, ValueReader read);
ArgSpec with_short(ArgSpec arg, char short_name);
ArgSpec with_default(ArgSpec arg, std::string value);
ArgSpec with_possible_values(ArgSpec arg, std::vector<std::string> values);

// What the parser adds of its own: `-h`/`--help` everywhere, `-V`/`--version` at the top
// level and the `help` subcommand after the others.
CommandSpec with_parser_arguments(CommandSpec command);

// "<PATH>", "[COMMAND]...", "--num-workers <NUM_WORKERS>" or "--quiet": how an argument
// is shown in usage lines, help entries and messages.
std::string display_form(const ArgSpec& arg);

}  // namespace vorkel
