/*
 * Describes vorkel's command line as data, with every argument writing straight into a caller's
 * `Cli`. Each subcommand gets an `entered` hook that swaps the matching command type into
 * `cli.command.value`. Each argument gets a reader bound through a `Field` to a member of that
 * command. So the parser must run a subcommand's hook before any of its readers, and `cli` must
 * outlive the definition, since both capture it by reference. Helpers append the shared search and
 * output options, so `find` and `check` define them once.
 */
#include "cli/command_definition.h"

#include <utility>
#include <variant>

#include "base/text.h"
#include "cli/args/value_readers.h"
#include "cli/program_version.h"
#include "cli/value_checks.h"

namespace vorkel {
namespace {

// The subcommand's arguments fill a `Command` that entering the subcommand puts into `cli`.
template <typename Command>
Field<Command> enter_into(CommandDefinition& subcommand, Cli& cli) {
  // emplace replaces whatever the variant held with a default-constructed `Command`, so all fields
  // start at their defaults and anything stored before entering is discarded.
  subcommand.entered = [&cli] { cli.command.value.template emplace<Command>(); };
  // The accessor looks the command up again on every use; std::get throws std::bad_variant_access
  // if another alternative is held at that moment.
  return Field<Command>([&cli]() -> Command& { return std::get<Command>(cli.command.value); });
}

// The possible values are the format names, so the parser has refused every other text
// before this runs.
Result<OutputFormat> read_output_format(std::string_view text) {
  if (std::optional<OutputFormat> format = parse_output_format(text)) return *format;
  return fail("unknown format `" + lossy_utf8(text) + "`");
}

// Shared by `check` and `test-rules`; with an empty help text, the help screen shows the `-r,
// --rules <RULES>` line with nothing after it.
ArgumentDefinition rules_option(Field<std::optional<std::string>> rules) {
  return with_short(
      option(ArgKind::Value, "rules", "RULES", ValueCheck::Path, "", store_text(rules)), 'r');
}

ArgumentDefinition allow_unsafe_option(Field<bool> allow_unsafe) {
  return flag("allow-unsafe", "Apply changes labelled unsafe", set_flag(allow_unsafe));
}

// Appends the options of `SearchArgs`.
void define_search_options(CommandDefinition& subcommand, Field<SearchArgs> search) {
  auto& args = subcommand.args;
  args.push_back(option(ArgKind::List, "include", "INCLUDE", ValueCheck::Text,
                        "Include matching relative paths. May be repeated",
                        append_text(search.to(&SearchArgs::include))));
  args.push_back(option(ArgKind::List, "exclude", "EXCLUDE", ValueCheck::Text,
                        "Exclude matching relative paths. May be repeated",
                        append_text(search.to(&SearchArgs::exclude))));
  args.push_back(flag("changed", "Search only Git files changed relative to HEAD",
                      set_flag(search.to(&SearchArgs::changed))));
  // With no default, max_matches stays nullopt unless the option is given; zero is an accepted
  // count here, unlike for num-workers.
  args.push_back(option(ArgKind::Value, "max-matches", "MAX_MATCHES", ValueCheck::Text,
                        "Stop after this many matches",
                        store_parsed(search.to(&SearchArgs::max_matches), parse_max_matches)));
  args.push_back(flag("no-cache", "Disable the on-disk file hash cache",
                      set_flag(search.to(&SearchArgs::no_cache))));
  // The default is the text "1", matching the value SearchArgs starts with, and the help screen
  // shows it as `[default: 1]`.
  args.push_back(with_default(
      option(ArgKind::Value, "num-workers", "NUM_WORKERS", ValueCheck::Text,
             "Number of files to process concurrently",
             store_parsed(search.to(&SearchArgs::num_workers), parse_num_workers)),
      "1"));
}

// Appends the options of `OutputArgs`.
void define_output_options(CommandDefinition& subcommand, Field<OutputArgs> output) {
  auto& args = subcommand.args;
  // The Choice check limits values to the format names, so the parser refuses a typo such as `jsn`
  // and suggests `json`. With no help text, the help line shows only `[default: text]` and the
  // possible values.
  args.push_back(with_default(
      with_possible_values(option(ArgKind::Value, "format", "FORMAT", ValueCheck::Choice, "",
                                  store_parsed(output.to(&OutputArgs::format),
                                               read_output_format)),
                           output_format_names()),
      "text"));
  args.push_back(with_short(
      flag("quiet", "Do not print individual findings", set_flag(output.to(&OutputArgs::quiet))),
      'q'));
}

CommandDefinition define_find(Cli& cli) {
  CommandDefinition find;
  find.name = "find";
  find.about = "Search Python files with one structural query";
  Field<FindCommand> command = enter_into<FindCommand>(find, cli);
  // Positionals are filled in the order listed, PATH then QUERY; options may come before, between
  // or after them.
  find.args = {
      positional("PATH", ValueCheck::Path, store_text(command.to(&FindCommand::path))),
      positional("QUERY", ValueCheck::Text, store_text(command.to(&FindCommand::query))),
      option(ArgKind::List, "var", "KEY=VALUE", ValueCheck::Text,
             "Query template variable, as KEY=VALUE. May be repeated",
             append_parsed(command.to(&FindCommand::variables), parse_var_option)),
      option(ArgKind::Value, "replace", "REPLACE", ValueCheck::Text,
             "Replacement template to apply to each matched node",
             store_text(command.to(&FindCommand::replace))),
      option(ArgKind::Value, "change-label", "CHANGE_LABEL", ValueCheck::Text,
             "User-facing label describing the replacement",
             store_text(command.to(&FindCommand::change_label))),
      flag("unsafe-change", "Mark this replacement as unsafe; requires --allow-unsafe to apply",
           set_flag(command.to(&FindCommand::unsafe_change))),
      allow_unsafe_option(command.to(&FindCommand::allow_unsafe)),
      flag("fail-on-match", "", set_flag(command.to(&FindCommand::fail_on_match))),
  };
  // The shared groups are appended after the subcommand's own arguments in `args`.
  define_search_options(find, command.to(&FindCommand::search));
  define_output_options(find, command.to(&FindCommand::output));
  return find;
}

CommandDefinition define_check(Cli& cli) {
  CommandDefinition check;
  check.name = "check";
  check.about = "Run configured rules, discovering [tool.vorkel] when --rules is omitted";
  Field<CheckCommand> command = enter_into<CheckCommand>(check, cli);
  check.args = {
      positional("PATH", ValueCheck::Path, store_text(command.to(&CheckCommand::path))),
      rules_option(command.to(&CheckCommand::rules)),
      flag("fix", "Apply rule changes after matching", set_flag(command.to(&CheckCommand::fix))),
      allow_unsafe_option(command.to(&CheckCommand::allow_unsafe)),
  };
  define_search_options(check, command.to(&CheckCommand::search));
  define_output_options(check, command.to(&CheckCommand::output));
  return check;
}

CommandDefinition define_test_rules(Cli& cli) {
  CommandDefinition test_rules;
  test_rules.name = "test-rules";
  test_rules.about = "Test configured valid and invalid rule examples";
  Field<TestRulesCommand> command = enter_into<TestRulesCommand>(test_rules, cli);
  // `test-rules` takes only `--rules`, so any other option or positional word is a usage error.
  test_rules.args = {rules_option(command.to(&TestRulesCommand::rules))};
  return test_rules;
}

}  // namespace

// Subcommands are listed as find, check, test-rules. No help or version arguments are added here;
// callers pass the result through with_parser_arguments before parsing.
CommandDefinition build_command_line(Cli& cli) {
  CommandDefinition command;
  command.name = "vorkel";
  command.version = std::string(kProgramVersion);
  command.about = "Structural search and rules for Python";
  command.subcommands.push_back(define_find(cli));
  command.subcommands.push_back(define_check(cli));
  command.subcommands.push_back(define_test_rules(cli));
  return command;
}

}  // namespace vorkel
