#include "cli/check_command.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/search_options.h"
#include "report/report.h"
#include "rewrite/apply_counts.h"
#include "rewrite/rule_changes.h"
#include "rules/config_loader.h"
#include "scan/check_run.h"

namespace vorkel {

Result<int> run_check_command(const CheckCommand& command, std::ostream& out) {
  Result<RuleFile> config =
      command.rules ? load_rules_path(*command.rules) : discover_config(command.path);
  if (!config.ok()) return std::move(config).take_error();
  ScanOptions options = search_scan_options(command.search);

  FixOutcome outcome;
  if (command.fix) {
    Result<FixOutcome> fixed = fix_check(command.path, *config, options, command.allow_unsafe);
    if (!fixed.ok()) return std::move(fixed).take_error();
    outcome = std::move(*fixed);
  } else {
    Result<std::vector<Finding>> findings = run_check(command.path, *config, options);
    if (!findings.ok()) return std::move(findings).take_error();
    outcome.findings = std::move(*findings);
  }

  if (!command.output.quiet) {
    Status report = write_report(out, command.output.format, outcome.findings, command.path);
    if (!report.ok()) return std::move(report).take_error();
    if (command.fix) write_change_summary(out, ApplyCounts{outcome.applied, outcome.skipped});
  }
  return outcome.findings.empty() ? 0 : 1;
}

}  // namespace vorkel
