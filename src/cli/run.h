#pragma once

// The driver: parses the command line, runs the chosen subcommand and returns the exit
// status (0, 1 or 2).

namespace vorkel {

// The process: its arguments, environment, standard output and standard error. A reader of
// standard output that went away ends the program quietly.
int run(int argc, char** argv);

}  // namespace vorkel
