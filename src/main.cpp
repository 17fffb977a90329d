#include <csignal>

#include "cli/run.h"

int main(int argc, char** argv) {
  // Without this a reader that closes the pipe early kills the process; with it the write
  // fails with EPIPE and the driver ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
  return vorkel::run(argc, argv);
}
