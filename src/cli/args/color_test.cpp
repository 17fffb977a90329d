/*
 * Checks use_color against a table of environments, each tried once for a terminal stream and once
 * for any other stream. Each case builds a ColorEnvironment from five optional variables and
 * states the answer expected in both cases, so the table covers precedence between the variables
 * and how an empty value differs from an unset one.
 */
#include "cli/args/color.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

TEST(Color, RulesInOrderForTerminalsAndOtherStreams) {
  const std::optional<std::string> unset;
  // The variables in the order NO_COLOR, CLICOLOR_FORCE, CLICOLOR, TERM, CI.
  auto env = [](std::optional<std::string> no_color, std::optional<std::string> force,
                std::optional<std::string> clicolor, std::optional<std::string> term,
                std::optional<std::string> ci) {
    return ColorEnvironment{no_color, force, clicolor, term, ci};
  };
  // on_terminal is the answer expected when the stream is a terminal, elsewhere the answer when it
  // is not; only a forcing CLICOLOR_FORCE makes the two differ.
  struct Case {
    const char* name;
    ColorEnvironment env;
    bool on_terminal;
    bool elsewhere;
  } cases[] = {
      {"nothing set", env(unset, unset, unset, unset, unset), false, false},
      {"TERM set", env(unset, unset, unset, "xterm", unset), true, false},
      {"TERM dumb", env(unset, unset, unset, "dumb", unset), false, false},
      {"TERM empty is not dumb", env(unset, unset, unset, "", unset), true, false},
      {"NO_COLOR beats CLICOLOR_FORCE", env("1", "1", unset, "xterm", unset), false, false},
      {"empty NO_COLOR counts as unset", env("", unset, unset, "xterm", unset), true, false},
      {"CLICOLOR_FORCE even off a terminal", env(unset, "1", unset, unset, unset), true, true},
      {"empty CLICOLOR_FORCE counts as unset", env(unset, "", unset, "xterm", unset), true,
       false},
      {"CLICOLOR_FORCE beats CLICOLOR 0", env(unset, "1", "0", unset, unset), true, true},
      {"CLICOLOR 0 beats TERM", env(unset, unset, "0", "xterm", unset), false, false},
      {"CLICOLOR set without TERM", env(unset, unset, "1", unset, unset), true, false},
      {"CLICOLOR empty without TERM", env(unset, unset, "", unset, unset), true, false},
      {"CI set", env(unset, unset, unset, unset, "true"), true, false},
      {"CI empty still set", env(unset, unset, unset, "dumb", ""), true, false},
  };
  // Every case is run twice, so a rule that ignores the terminal argument fails one of the two
  // columns; the case name tags any failure.
  for (const Case& c : cases) {
    EXPECT_EQ(use_color(c.env, true), c.on_terminal) << c.name;
    EXPECT_EQ(use_color(c.env, false), c.elsewhere) << c.name;
  }
}

}  // namespace
}  // namespace vorkel
