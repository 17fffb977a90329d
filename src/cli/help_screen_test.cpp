/*
 * Tests the help layout: wrapping at 100 columns with continuation lines indented to the help
 * column, alignment of option names in the real `check` help, and ANSI styling of headings and
 * names in coloured output.
 */
#include "cli/help_screen.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

// Builds a long-only flag whose id matches its long name, with no short name or value.
ArgSpec flag_with_help(std::string name, std::string help) {
  ArgSpec arg;
  arg.id = name;
  arg.long_name = std::move(name);
  arg.help = std::move(help);
  return arg;
}

// A help text fills its line up to column 100 exactly; one more character moves the last
// word to a continuation line that starts at the help column.
TEST(HelpScreen, WrapsHelpTextAtOneHundredColumns) {
  // "    --ab" is 8 wide, so the help column is 2 + 8 + 2 = 12 and 88 columns are left.
  std::string fits = std::string(80, 'x') + " " + "abcdefg";           // 88
  // One character past the 88 columns left, so its last word has to wrap.
  std::string too_long = std::string(80, 'x') + " " + "abcdefgh";      // 89
  // Here 50 + 1 + 37 = 88 columns fill the line exactly, so adding " a" would pass 100 and both
  // trailing words move to the continuation line.
  std::string many = std::string(50, 'y') + " " + std::string(37, 'z') + " a b";
  CommandSpec command;
  command.name = "tool";
  command.about = "About";
  command.args = {flag_with_help("ab", fits), flag_with_help("cd", too_long),
                  flag_with_help("ef", many), flag_with_help("gh", "")};
  std::string expected = "About\n\nUsage: tool [OPTIONS]\n\nOptions:\n"
                         "      --ab  " + fits + "\n"
                         "      --cd  " + std::string(80, 'x') + "\n"
                         "            abcdefgh\n"
                         "      --ef  " + std::string(50, 'y') + " " + std::string(37, 'z') + "\n"
                         "            a b\n"
                         "      --gh\n";
  EXPECT_EQ(render_help(command, "tool").plain_text(), expected);
}

TEST(HelpScreen, NotesFollowTheHelpAndStandAloneWithout) {
  // Uses the program's real command-line specification, so these strings follow the actual `check`
  // options.
  CommandSpec command = with_parser_arguments(build_command_line());
  const CommandSpec* check = command.find_subcommand("check");
  ASSERT_NE(check, nullptr);
  std::string help = render_help(*check, "vk check").plain_text();
  // Every help text starts in one column set by the longest name and value; shorter names are
  // padded out to it.
  EXPECT_NE(help.find("\n      --num-workers <NUM_WORKERS>  Number of files to process "
                      "concurrently [default: 1]\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n      --format <FORMAT>            [default: text] [possible values: "
                      "text, json, jsonl, sarif]\n"),
            std::string::npos)
      << help;
  // An option with neither help nor notes ends at its value name.
  EXPECT_NE(help.find("\n  -r, --rules <RULES>\n"), std::string::npos) << help;
  EXPECT_TRUE(help.starts_with(
      "Run configured rules, discovering [tool.vorkel] when --rules is omitted\n\n"
      "Usage: vk check [OPTIONS] <PATH>\n\nArguments:\n  <PATH>\n\nOptions:\n"))
      << help;
}

TEST(HelpScreen, StylesHeadingsAndNames) {
  CommandSpec command = with_parser_arguments(build_command_line());
  // Passing true asks for styled output: headings bold and underlined, the usage command and
  // option names bold, value names like `<RULES>` left plain.
  std::string coloured = render_help(*command.find_subcommand("test-rules"), "vk test-rules")
                             .render(true);
  EXPECT_EQ(coloured,
            "Test configured valid and invalid rule examples\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvk test-rules\x1b[0m [OPTIONS]\n\n"
            "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
            "  \x1b[1m-r\x1b[0m, \x1b[1m--rules\x1b[0m <RULES>\n"
            "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m           Print help\n");
}

}  // namespace
}  // namespace vorkel
