/*
 * Runs a check: it loads and compiles the rules, scans the path, rewrites files when fixing, then
 * reports. Each failing step returns its error at once, so the steps after it do not run.
 */
#include "cli/check_command.h"

#include <utility>
#include <vector>

#include "cli/program_version.h"
#include "cli/search_options.h"
#include "findings/scanned_hashes.h"
#include "report/report.h"
#include "rewrite/apply_counts.h"
#include "rewrite/rule_changes.h"
#include "rules/compile_rule.h"
#include "rules/config_loader.h"
#include "scan/check_run.h"

namespace vorkel {

Result<int> run_check_command(const CheckCommand& command, std::ostream& out) {
  // An explicit rules path wins; otherwise the configuration is looked for from the scanned path.
  Result<RuleFile> config =
      command.rules ? load_rules_path(*command.rules) : discover_config(command.path);
  if (!config.ok()) return std::move(config).take_error();
  ScanOptions options = search_scan_options(command.search);
  // Cached findings lack the byte ranges and captures a rewrite needs.
  if (command.fix) options.use_cache = false;

  Result<std::vector<CompiledRule>> rules = compile_rules(*config);
  if (!rules.ok()) return std::move(rules).take_error();

  ScannedHashes scanned;
  Result<std::vector<Finding>> findings =
      run_check(command.path, *config, *rules, options, command.fix ? &scanned : nullptr);
  if (!findings.ok()) return std::move(findings).take_error();

  // The files are rewritten before the report: a failed rewrite is reported alone.
  ApplyCounts counts;
  if (command.fix) {
    Result<ApplyCounts> applied =
        apply_rule_changes(*findings, command.allow_unsafe, *rules, scanned);
    if (!applied.ok()) return std::move(applied).take_error();
    counts = *applied;
  }

  // Quiet leaves out the report and the change summary, but not the exit code.
  if (!command.output.quiet) {
    Status report = write_report(out, command.output.format, *findings, command.path,
                                 kProgramVersion);
    if (!report.ok()) return std::move(report).take_error();
    if (command.fix) write_change_summary(out, counts);
  }
  // The findings come from the scan before any rewrite, so a fixing run still returns 1 when
  // anything was found; 0 means the scan found nothing.
  return findings->empty() ? 0 : 1;
}

}  // namespace vorkel
