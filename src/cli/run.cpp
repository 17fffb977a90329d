#include "cli/run.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "base/os/file_io.h"
#include "base/os/os_error.h"
#include "cli/check_command.h"
#include "cli/command_line.h"
#include "cli/fd_stream.h"
#include "cli/find_command.h"
#include "cli/test_hooks.h"
#include "cli/test_rules_command.h"

namespace vorkel {

// `run` over given arguments (the program's path first), environment and streams.
int run_command_line(const std::vector<std::string>& args, const TerminalEnvironment& environment,
                     std::ostream& out, std::ostream& err) {
  auto parsed = parse_command_line(args);
  if (auto* exit = std::get_if<ParserExit>(&parsed)) {
    bool to_out = exit->stream == StreamId::Out;
    bool terminal = to_out ? environment.stdout_is_terminal : environment.stderr_is_terminal;
    (to_out ? out : err) << exit->text.render(use_color(environment.color, terminal));
    return exit->status;
  }
  const Cli& cli = std::get<Cli>(parsed);
  Result<int> status = 0;
  if (const auto* find = std::get_if<CliCommand::Find>(&cli.command.value)) {
    status = run_find_command(*find, out);
  } else if (const auto* check = std::get_if<CliCommand::Check>(&cli.command.value)) {
    status = run_check_command(*check, out);
  } else if (const auto* test_rules = std::get_if<CliCommand::TestRules>(&cli.command.value)) {
    status = run_test_rules_command(*test_rules, out, err);
  }
  if (!status.ok()) {
    // The one place where a command's failure is printed; only an allocation failure is
    // printed by `run` instead.
    err << "error: " << status.error() << "\n";
    return 2;
  }
  return *status;
}

namespace {

// The run with the process's streams; they and everything else it made are gone by the time
// an allocation failure reaches `run`.
int run_process(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  FdOutputStream out(STDOUT_FILENO);
  FdOutputStream err(STDERR_FILENO);
  int status = run_command_line(args, read_terminal_environment(), out, err);
  out.flush();
  // EPIPE: whoever read the output has stopped reading; that is no failure of ours. A
  // command that failed has said why already, in its one error line.
  if (status != 2 && out.write_error() != 0 && out.write_error() != EPIPE) {
    err << "error: could not write to standard output: " << os_error_text(out.write_error())
        << "\n";
    status = 2;
  }
  err.flush();
  return status;
}

}  // namespace

int run(int argc, char** argv) {
  // The one exception that travels up to here: an allocation failure anywhere on the main
  // thread (the workers turn theirs into the file's error). The unwinding has released what
  // the run held and dropped the output it had not flushed, so the line is written as it
  // stands, with nothing more to allocate.
  try {
    return run_process(argc, argv);
  } catch (const std::bad_alloc&) {
    (void)write_all(STDERR_FILENO, "error: out of memory\n");
    return 2;
  }
}

}  // namespace vorkel
