#include "cli/args/help_screen.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

ArgumentDefinition flag_with_help(std::string name, std::string help) {
  ArgumentDefinition arg;
  arg.long_name = std::move(name);
  arg.help = std::move(help);
  return arg;
}

// A help text fills its line up to column 100 exactly; one more character moves the last
// word to a continuation line that starts at the help column.
TEST(HelpScreen, WrapsHelpTextAtOneHundredColumns) {
  // "    --ab" is 8 wide, so the help column is 2 + 8 + 2 = 12 and 88 columns are left.
  std::string fits = std::string(80, 'x') + " " + "abcdefg";           // 88
  std::string too_long = std::string(80, 'x') + " " + "abcdefgh";      // 89
  std::string many = std::string(50, 'y') + " " + std::string(37, 'z') + " a b";
  CommandDefinition command;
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

}  // namespace
}  // namespace vorkel
