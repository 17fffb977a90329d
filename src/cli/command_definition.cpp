#include "cli/command_definition.h"

#include <utility>

#include "base/program_version.h"

namespace vorkel {
namespace {

ArgSpec positional(std::string id, std::string value_name, ValueCheck check) {
  ArgSpec arg;
  arg.id = std::move(id);
  arg.kind = ArgKind::Positional;
  arg.value_name = std::move(value_name);
  arg.check = check;
  return arg;
}

ArgSpec option(std::string id, ArgKind kind, std::string long_name, std::string value_name,
               ValueCheck check, std::string help) {
  ArgSpec arg;
  arg.id = std::move(id);
  arg.kind = kind;
  arg.long_name = std::move(long_name);
  arg.value_name = std::move(value_name);
  arg.check = check;
  arg.help = std::move(help);
  return arg;
}

ArgSpec flag(std::string id, std::string long_name, std::string help) {
  return option(std::move(id), ArgKind::Flag, std::move(long_name), "", ValueCheck::None,
                std::move(help));
}

ArgSpec with_short(ArgSpec arg, char short_name) {
  arg.short_name = short_name;
  return arg;
}

ArgSpec with_default(ArgSpec arg, std::string value) {
  arg.default_value = std::move(value);
  return arg;
}

ArgSpec rules_option() {
  return with_short(option("rules", ArgKind::Value, "rules", "RULES", ValueCheck::Path, ""),
                    'r');
}

ArgSpec allow_unsafe_option() {
  return flag("allow_unsafe", "allow-unsafe", "Apply changes labelled unsafe");
}

}  // namespace

const CommandSpec* CommandSpec::find_subcommand(std::string_view word) const {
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

CommandSpec build_command_line() {
  CommandSpec command;
  command.name = "vorkel";
  command.version = std::string(kProgramVersion);
  command.about = "Structural search and rules for Python";
  define_subcommands(command);
  return command;
}

void define_subcommands(CommandSpec& command) {
  CommandSpec find;
  find.name = "find";
  find.about = "Search Python files with one structural query";
  find.args = {
      positional("path", "PATH", ValueCheck::Path),
      positional("query", "QUERY", ValueCheck::Text),
      option("variables", ArgKind::List, "var", "KEY=VALUE", ValueCheck::Variable,
             "Query template variable, as KEY=VALUE. May be repeated"),
      option("replace", ArgKind::Value, "replace", "REPLACE", ValueCheck::Text,
             "Replacement template to apply to each matched node"),
      option("change_label", ArgKind::Value, "change-label", "CHANGE_LABEL", ValueCheck::Text,
             "User-facing label describing the replacement"),
      flag("unsafe_change", "unsafe-change",
           "Mark this replacement as unsafe; requires --allow-unsafe to apply"),
      allow_unsafe_option(),
      flag("fail_on_match", "fail-on-match", ""),
  };
  define_search_options(find);
  define_output_options(find);

  CommandSpec check;
  check.name = "check";
  check.about = "Run configured rules, discovering [tool.vorkel] when --rules is omitted";
  check.args = {
      positional("path", "PATH", ValueCheck::Path),
      rules_option(),
      flag("fix", "fix", "Apply rule changes after matching"),
      allow_unsafe_option(),
  };
  define_search_options(check);
  define_output_options(check);

  CommandSpec test_rules;
  test_rules.name = "test-rules";
  test_rules.about = "Test configured valid and invalid rule examples";
  test_rules.args = {rules_option()};

  command.subcommands.push_back(std::move(find));
  command.subcommands.push_back(std::move(check));
  command.subcommands.push_back(std::move(test_rules));
}

void define_search_options(CommandSpec& subcommand) {
  auto& args = subcommand.args;
  args.push_back(option("include", ArgKind::List, "include", "INCLUDE", ValueCheck::Text,
                        "Include matching relative paths. May be repeated"));
  args.push_back(option("exclude", ArgKind::List, "exclude", "EXCLUDE", ValueCheck::Text,
                        "Exclude matching relative paths. May be repeated"));
  args.push_back(flag("changed", "changed", "Search only Git files changed relative to HEAD"));
  args.push_back(option("max_matches", ArgKind::Value, "max-matches", "MAX_MATCHES",
                        ValueCheck::MaxMatches, "Stop after this many matches"));
  args.push_back(flag("no_cache", "no-cache", "Disable the on-disk file hash cache"));
  args.push_back(with_default(option("num_workers", ArgKind::Value, "num-workers",
                                     "NUM_WORKERS", ValueCheck::NumWorkers,
                                     "Number of files to process concurrently"),
                              "1"));
}

void define_output_options(CommandSpec& subcommand) {
  auto& args = subcommand.args;
  args.push_back(with_default(
      option("format", ArgKind::Value, "format", "FORMAT", ValueCheck::Format, ""), "text"));
  args.push_back(with_short(flag("quiet", "quiet", "Do not print individual findings"), 'q'));
}

CommandSpec with_parser_arguments(CommandSpec command) {
  ArgSpec help = with_short(flag("help", "help", "Print help"), 'h');
  help.action = FlagAction::Help;
  for (CommandSpec& sub : command.subcommands) sub.args.push_back(help);
  command.args.push_back(help);

  ArgSpec version = with_short(flag("version", "version", "Print version"), 'V');
  version.action = FlagAction::Version;
  command.args.push_back(version);

  // The help subcommand takes every later word as a subcommand name and has no options.
  CommandSpec help_command;
  help_command.name = "help";
  help_command.about = "Print this message or the help of the given subcommand(s)";
  help_command.prints_help = true;
  ArgSpec topics = positional("subcommand", "COMMAND", ValueCheck::Text);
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
  return "";
}

}  // namespace vorkel
