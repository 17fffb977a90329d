/*
 * Runs the rules' self-tests for `test-rules`. The configuration comes from `--rules` when it is
 * given, and otherwise is discovered from the current directory. Failure lines go to `err` and
 * give status 1; if every example passes, a single line goes to `out`.
 */
#include "cli/test_rules_command.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/os/os_error.h"
#include "rules/config_loader.h"
#include "rules/self_tests.h"

namespace vorkel {
namespace {

Result<std::string> current_directory() {
  std::vector<char> buffer(4096);
  // `getcwd` fails with ERANGE when the path does not fit, so the buffer doubles from 4096 to 8192
  // and so on until it does; any other errno is an error.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return fail("could not determine current directory: " + os_error_text(errno));
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

Result<RuleFile> load_configuration(const TestRulesCommand& command) {
  // An explicit `--rules` path skips the current directory entirely, so a missing cwd only matters
  // without it.
  if (command.rules) return load_rules_path(*command.rules);
  Result<std::string> start = current_directory();
  if (!start.ok()) return std::move(start).take_error();
  return discover_config(*start);
}

}  // namespace

Result<int> run_test_rules_command(const TestRulesCommand& command, std::ostream& out,
                                   std::ostream& err) {
  Result<RuleFile> config = load_configuration(command);
  if (!config.ok()) return std::move(config).take_error();

  Result<std::vector<std::string>> failures = run_rule_self_tests(*config);
  if (!failures.ok()) return std::move(failures).take_error();
  if (failures->empty()) {
    out << "all rule examples passed\n";
    return 0;
  }
  // Each failure is printed on its own line, and nothing goes to `out` in this case.
  for (const std::string& line : *failures) err << line << "\n";
  return 1;
}

}  // namespace vorkel
