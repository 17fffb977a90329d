/*
 * Decides whether a stream gets ANSI colour. read_terminal_environment takes one snapshot of the
 * colour variables and the terminal status of stdout and stderr, and use_color applies its ordered
 * rules to that snapshot alone.
 */
#include "cli/args/color.h"

#include <unistd.h>

#include <cstdlib>

namespace vorkel {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable stays absent; a set one is copied, so later environment changes do not reach
  // the snapshot.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Set but empty counts the same as unset for NO_COLOR and CLICOLOR_FORCE.
bool non_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

bool use_color(const ColorEnvironment& environment, bool stream_is_terminal) {
  if (non_empty(environment.no_color)) return false;
  if (non_empty(environment.clicolor_force)) return true;
  // An absent CLICOLOR compares unequal to "0", so it falls through.
  if (environment.clicolor == "0") return false;
  if (!stream_is_terminal) return false;
  if (environment.term && *environment.term != "dumb") return true;
  // Only reached for a terminal: TERM=dumb with CI set gives colour, while TERM=dumb alone does
  // not.
  if (environment.clicolor || environment.ci) return true;
  return false;
}

TerminalEnvironment read_terminal_environment() {
  TerminalEnvironment out;
  out.color.no_color = variable("NO_COLOR");
  out.color.clicolor_force = variable("CLICOLOR_FORCE");
  out.color.clicolor = variable("CLICOLOR");
  out.color.term = variable("TERM");
  out.color.ci = variable("CI");
  // isatty returns 1 only for a terminal.
  out.stdout_is_terminal = isatty(STDOUT_FILENO) == 1;
  out.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  return out;
}

}  // namespace vorkel
