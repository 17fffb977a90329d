#pragma once

// Runs the built `vorkel` binary as a user would: in a fresh temporary directory, with
// given arguments, environment and files, capturing standard output, standard error and
// the exit status. End-to-end tests of every subcommand build on it.
//
//   BinaryRunner runner;
//   runner.write_file("pkg/a.py", "import os\n");
//   BinaryResult result = runner.run({"find", ".", "import:os"});
//   EXPECT_EQ(result.status, 0);
//
// Or a table of cases: for (const BinaryCase& c : cases) expect_binary_case(c);

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorkel::testing {

// Whether the program runs under AddressSanitizer, whose shadow memory takes far more address
// space than any limit a test would set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Files by their path relative to the work directory, with their contents.
using Files = std::map<std::string, std::string>;

enum class StreamMode {
  Pipe,       // captured through a pipe: not a terminal
  Terminal,   // captured through a pseudo-terminal in raw mode (no CR added)
  ClosedPipe  // a pipe whose reader went away before the program started
};

struct BinaryRequest {
  std::vector<std::string> args;  // the user's words, after the program's own name
  // Added to a minimal environment of PATH (inherited) and HOME (the work directory); no
  // other variable of the test process leaks into the run.
  std::map<std::string, std::string> env;
  std::string argv0 = "vorkel";    // the program's name as the program sees it
  std::string working_directory;   // relative to the work directory; empty for itself
  std::string input;               // standard input
  StreamMode stdout_mode = StreamMode::Pipe;
  StreamMode stderr_mode = StreamMode::Pipe;
  std::optional<std::string> stdout_file;  // send standard output to this file instead
  // Called once, as soon as the first bytes of standard output have been read, before any
  // more is read: a program whose output is longer than what the pipe and that first read
  // hold is then still writing it.
  std::function<void()> on_output;
  // Sent `kill_signal` this long after it started, unless it has ended by then.
  std::optional<std::chrono::microseconds> kill_after;
  int kill_signal = SIGKILL;  // starts with its default action in the program
  // The most memory, in bytes, that the program may allocate: a guard that makes a runaway
  // read fail at once instead of exhausting the machine. Under AddressSanitizer, whose
  // shadow memory needs far more address space, the allocator's own cap on one allocation
  // stands in for it.
  std::optional<uint64_t> memory_limit;
  // Resource limits set in the child before the program starts: a setrlimit resource
  // (RLIMIT_STACK, ...) and the value for both its soft and its hard limit.
  std::vector<std::pair<int, uint64_t>> resource_limits;
};

struct BinaryResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when the program died of a signal
  int signal = 0;   // the signal that ended it, 0 when it exited
};

std::ostream& operator<<(std::ostream& os, const BinaryResult& result);

class BinaryRunner {
 public:
  BinaryRunner();  // creates the temporary work directory
  ~BinaryRunner();  // removes it with everything in it
  BinaryRunner(const BinaryRunner&) = delete;
  BinaryRunner& operator=(const BinaryRunner&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view relative) const { return dir_ + "/" + std::string(relative); }

  // Writes a file below the work directory, creating its directories.
  void write_file(std::string_view relative, std::string_view content) const;
  void write_files(const Files& files) const;
  // The file's content; fails the current test when it cannot be read.
  std::string read_file(std::string_view relative) const;

  BinaryResult run(const BinaryRequest& request) const;
  BinaryResult run(std::vector<std::string> args) const;

 private:
  std::string dir_;
};

// One row of a table of end-to-end cases.
struct BinaryCase {
  std::string name;  // shown when the case fails
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status = 0;
  std::map<std::string, std::string> env = {};
  Files files = {};  // written before the run
};

// Runs the case in a fresh work directory and checks output, error and status exactly.
void expect_binary_case(const BinaryCase& c);

}  // namespace vorkel::testing
