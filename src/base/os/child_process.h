#pragma once

// Runs a program found on the search path as a child process, without a shell: empty
// standard input, standard output and standard error captured, a working directory of its
// own. Blocks until the child has ended.

#include <string>
#include <vector>

#include "base/result.h"

namespace vorkel {

struct ChildOutput {
  // Exited with status 0 (not killed by a signal, not another status).
  bool success = false;
  std::string out;
  std::string err;
};

// `arguments` excludes the program name. The error is the OS error text ("{} (os error
// {})") of a child that could not be started, e.g. a missing program or working directory.
Result<ChildOutput> run_child_process(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::string& working_directory);

}  // namespace vorkel
