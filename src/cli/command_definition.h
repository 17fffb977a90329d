#pragma once

// The command line as data: one table of arguments per command feeds the parser, the help
// screens and the usage errors alike.

#include <optional>
#include <string>
#include <vector>

namespace vorkel {

enum class ArgKind {
  Positional,           // one required value, by position
  OptionalPositionals,  // any number of values, by position (only `help COMMAND...`)
  Value,                // --opt VALUE, at most once
  List,                 // --opt VALUE, any number of times, values kept in order
  Flag,                 // --opt, at most once
};

// How a raw value is checked and read.
enum class ValueCheck {
  None,        // flags
  Path,        // any non-empty bytes
  Text,        // any UTF-8 text
  Variable,    // parse_var_option
  MaxMatches,  // parse_max_matches
  NumWorkers,  // parse_num_workers
  Format,      // parse_output_format, with the possible values
};

// What reaching a flag does: record it, or print help or the version and stop.
enum class FlagAction { Record, Help, Version };

struct ArgSpec {
  std::string id;  // also the name of the field that receives the value
  ArgKind kind = ArgKind::Flag;
  std::string long_name;  // without "--"; empty for positionals
  char short_name = 0;    // 0 when the option has no short form
  std::string value_name;
  std::optional<std::string> default_value;
  ValueCheck check = ValueCheck::None;
  std::string help;
  FlagAction action = FlagAction::Record;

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

  const CommandSpec* find_subcommand(std::string_view word) const;
  const ArgSpec* find_long(std::string_view name) const;
  const ArgSpec* find_short(char name) const;
  std::vector<const ArgSpec*> positionals() const;
  std::vector<const ArgSpec*> options() const;
  // Options other than the parser's own help and version flags.
  bool has_own_options() const;
};

// The top-level command with its subcommands.
CommandSpec build_command_line();
// Adds `find`, `check` and `test-rules`, in this order.
void define_subcommands(CommandSpec& command);
// Append the options of `SearchArgs` and of `OutputArgs`.
void define_search_options(CommandSpec& subcommand);
void define_output_options(CommandSpec& subcommand);

// What the parser adds of its own: `-h`/`--help` everywhere, `-V`/`--version` at the top
// level and the `help` subcommand after the others.
CommandSpec with_parser_arguments(CommandSpec command);

// "<PATH>", "[COMMAND]...", "--num-workers <NUM_WORKERS>" or "--quiet": how an argument
// is shown in usage lines, help entries and messages.
std::string display_form(const ArgSpec& arg);

}  // namespace vorkel
