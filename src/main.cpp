#include <csignal>

#include "cli/run.h"

int main(int argc, char** argv) {
  // Without this a reader that closes the pipe early kills the process; with it the write
  // fails with EPIPE and the driver ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
  // The same for a write past the file size limit (ulimit -f): it fails with EFBIG and is
  // reported as any failed write, instead of killing the process part-way through a rewrite.
  std::signal(SIGXFSZ, SIG_IGN);
  return vorkel::run(argc, argv);
}
