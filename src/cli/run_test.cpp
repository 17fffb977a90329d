/*
 * Runs the driver on in-memory streams with a given terminal environment. This shows that colour
 * is decided separately for standard output and standard error, that forcing colour works without
 * a terminal, and that the no-colour setting overrides it.
 */
#include "cli/run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/test_hooks.h"

namespace vorkel {
namespace {

struct Outputs {
  int status;
  std::string out;
  std::string err;
};

// Puts a program name first, since the driver reads the first word as the program's path.
Outputs run_with(std::vector<std::string> words, const TerminalEnvironment& env) {
  words.insert(words.begin(), "vorkel");
  std::ostringstream out, err;
  int status = run_command_line(words, env, out, err);
  return {status, out.str(), err.str()};
}

bool has_escape(const std::string& text) { return text.find('\x1b') != std::string::npos; }

// Each stream decides for itself whether it takes colour.
TEST(Run, ColourIsDecidedPerStream) {
  // Only the terminal type and stdout's terminal flag are set, so stderr counts as no terminal.
  TerminalEnvironment only_stdout_terminal;
  only_stdout_terminal.color.term = "xterm-256color";
  only_stdout_terminal.stdout_is_terminal = true;

  Outputs help = run_with({"--help"}, only_stdout_terminal);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(has_escape(help.out));
  EXPECT_EQ(help.err, "");

  // A misspelled subcommand is a usage error: status 2, nothing on out, and the message on err.
  Outputs error = run_with({"chek"}, only_stdout_terminal);
  EXPECT_EQ(error.status, 2);
  EXPECT_EQ(error.out, "");
  EXPECT_TRUE(error.err.starts_with("error: unrecognized subcommand 'chek'\n")) << error.err;

  TerminalEnvironment only_stderr_terminal = only_stdout_terminal;
  // Swapping the two flags leaves stderr as the only terminal.
  std::swap(only_stderr_terminal.stdout_is_terminal, only_stderr_terminal.stderr_is_terminal);
  EXPECT_FALSE(has_escape(run_with({"--help"}, only_stderr_terminal).out));
  EXPECT_TRUE(has_escape(run_with({"chek"}, only_stderr_terminal).err));
}

TEST(Run, ForcedColourAndNoColour) {
  TerminalEnvironment forced;
  // Forcing colour styles output even though neither stream is a terminal here.
  forced.color.clicolor_force = "1";
  Outputs coloured = run_with({"--version"}, forced);
  // The version line has no styled piece.
  EXPECT_EQ(coloured.out, "vorkel 0.3.0\n");
  EXPECT_TRUE(run_with({"help", "find"}, forced).out.starts_with(
      "Search Python files with one structural query\n\n\x1b[1m\x1b[4mUsage:\x1b[0m "
      "\x1b[1mvorkel find\x1b[0m [OPTIONS] <PATH> <QUERY>\n"));

  TerminalEnvironment refused = forced;
  // The no-colour setting wins over forced colour, even with both streams on terminals.
  refused.color.no_color = "1";
  refused.stdout_is_terminal = refused.stderr_is_terminal = true;
  EXPECT_FALSE(has_escape(run_with({"--help"}, refused).out));
  // With no arguments the help goes to err with status 2, and it matches the plain help that
  // `--help` prints on out.
  Outputs bare = run_with({}, refused);
  EXPECT_EQ(bare.status, 2);
  EXPECT_FALSE(has_escape(bare.err));
  EXPECT_EQ(bare.err, run_with({"--help"}, TerminalEnvironment{}).out);
}

}  // namespace
}  // namespace vorkel
