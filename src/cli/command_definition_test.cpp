/*
 * Checks vorkel's definition through the rendered help of `check` and `test-rules`. It also checks
 * that every subcommand and argument is wired to a hook that stores its value.
 */
#include "cli/command_definition.h"

#include <gtest/gtest.h>

#include "cli/args/help_screen.h"

namespace vorkel {
namespace {

TEST(HelpScreen, NotesFollowTheHelpAndStandAloneWithout) {
  Cli cli;
  CommandDefinition command = with_parser_arguments(build_command_line(cli));
  const CommandDefinition* check = command.find_subcommand("check");
  ASSERT_NE(check, nullptr);
  std::string help = render_help(*check, "vk check").plain_text();
  // An option with help text has its bracketed notes after that text, in the same description
  // column.
  EXPECT_NE(help.find("\n      --num-workers <NUM_WORKERS>  Number of files to process "
                      "concurrently [default: 1]\n"),
            std::string::npos)
      << help;
  // `--format` has no help text, so its notes open the description column themselves.
  EXPECT_NE(help.find("\n      --format <FORMAT>            [default: text] [possible values: "
                      "text, json, jsonl, sarif]\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n  -r, --rules <RULES>\n"), std::string::npos) << help;
  // The about text comes first, then the usage line built from the program name passed to
  // render_help, then the positional section.
  EXPECT_TRUE(help.starts_with(
      "Run configured rules, discovering [tool.vorkel] when --rules is omitted\n\n"
      "Usage: vk check [OPTIONS] <PATH>\n\nArguments:\n  <PATH>\n\nOptions:\n"))
      << help;
}

TEST(HelpScreen, StylesHeadingsAndNames) {
  Cli cli;
  CommandDefinition command = with_parser_arguments(build_command_line(cli));
  std::string coloured = render_help(*command.find_subcommand("test-rules"), "vk test-rules")
                             .render(true);
  // Headings are bold and underlined and option names are bold, while value names such as
  // `<RULES>` stay plain.
  EXPECT_EQ(coloured,
            "Test configured valid and invalid rule examples\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvk test-rules\x1b[0m [OPTIONS]\n\n"
            "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
            "  \x1b[1m-r\x1b[0m, \x1b[1m--rules\x1b[0m <RULES>\n"
            "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m           Print help\n");
}

// An argument without a reader would be accepted and then lost; a subcommand that enters
// nothing would leave its values in another command.
TEST(CommandDefinition, EveryArgumentAndSubcommandIsBound) {
  Cli cli;
  // Without with_parser_arguments, only vorkel's own arguments are checked, not the added help
  // ones.
  CommandDefinition command = build_command_line(cli);
  ASSERT_EQ(command.subcommands.size(), 3u);
  for (const CommandDefinition& sub : command.subcommands) {
    EXPECT_TRUE(sub.entered) << sub.name;
    for (const ArgumentDefinition& arg : sub.args)
      EXPECT_TRUE(arg.read) << sub.name << " " << display_form(arg);
  }
}

}  // namespace
}  // namespace vorkel
