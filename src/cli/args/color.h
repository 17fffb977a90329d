#pragma once

// Whether a stream takes ANSI colour. The environment is read once by the program's entry
// and handed down, so nothing below it looks at the process's globals.

#include <optional>
#include <string>

namespace vorkel {

// The variables that decide colour; absent when unset.
struct ColorEnvironment {
  std::optional<std::string> no_color;
  std::optional<std::string> clicolor_force;
  std::optional<std::string> clicolor;
  std::optional<std::string> term;
  std::optional<std::string> ci;
};

// Everything the command-line output needs to know about the process it runs in.
struct TerminalEnvironment {
  ColorEnvironment color;
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
};

// First rule that applies wins: NO_COLOR non-empty -> no; CLICOLOR_FORCE non-empty -> yes;
// CLICOLOR "0" -> no; not a terminal -> no; TERM other than "dumb", CLICOLOR set, or CI
// set -> yes; otherwise no.
bool use_color(const ColorEnvironment& environment, bool stream_is_terminal);

// Reads the variables and the terminal tests of standard output and error.
TerminalEnvironment read_terminal_environment();

}  // namespace vorkel
