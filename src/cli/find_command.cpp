/*
 * Checks the option combinations, turns the `--var` pairs into a map and parses the query with it.
 * Then it scans the path and reports the findings. With `--replace` it flushes the report before
 * applying the replacements and prints a change summary. Each failure is returned as an error
 * value, and nothing is printed for it here.
 */
#include "cli/find_command.h"

#include <string>
#include <utility>
#include <vector>

#include "base/string_map.h"
#include "base/text.h"
#include "cli/program_version.h"
#include "cli/search_options.h"
#include "findings/scanned_hashes.h"
#include "query/query.h"
#include "report/report.h"
#include "rewrite/apply_counts.h"
#include "rewrite/find_replacements.h"
#include "rules/rule_config.h"
#include "scan/find_run.h"
#include "scan/scan_options.h"

namespace vorkel {
namespace {

// Tested before anything is read, so a refused command line touches no file.
Status check_option_rules(const FindCommand& command) {
  // Without `--replace`, the two change options have no meaning, so giving either one is refused.
  if (!command.replace) {
    if (command.change_label) return fail("--change-label requires --replace");
    if (command.unsafe_change) return fail("--unsafe-change requires --replace");
    return {};
  }
  // A label made only of blanks counts as missing.
  if (!command.change_label || is_blank(*command.change_label)) {
    return fail("--replace requires --change-label");
  }
  return {};
}

Result<StringMap> variable_map(const std::vector<std::pair<std::string, std::string>>& pairs) {
  StringMap variables;
  for (const auto& [key, value] : pairs) {
    // A second `--var` with the same key is refused, not overwritten: `a=1` then `a=2` fails with
    // "duplicate variable `a`".
    if (!variables.emplace(key, value).second) return fail("duplicate variable `" + key + "`");
  }
  return variables;
}

ScanOptions scan_options(const FindCommand& command, FindIdentity cache_identity) {
  // This reading also turns the cache off under `--no-cache`; the line below can only turn it off
  // further, never back on.
  ScanOptions options = search_scan_options(command.search);
  // The cache keeps no byte ranges or captures, and a rewrite needs both.
  if (command.replace) options.use_cache = false;
  // The identity is the query text plus its variables, so a different query or a different value
  // gives a different identity.
  options.cache_identity = std::move(cache_identity);
  return options;
}

}  // namespace

Result<int> run_find_command(const FindCommand& command, std::ostream& out) {
  if (Status rules = check_option_rules(command); !rules.ok()) return std::move(rules).take_error();

  Result<StringMap> variables = variable_map(command.variables);
  if (!variables.ok()) return std::move(variables).take_error();
  Result<Query> query = parse_query(command.query, *variables);
  if (!query.ok()) return std::move(query).take_error();

  // Filled by `run_find` only when a replacement follows, and then passed on to
  // `apply_replacements`.
  ScannedHashes scanned;
  Result<std::vector<Finding>> findings =
      run_find(command.path, *query, scan_options(command, {command.query, *variables}), RuleInfo{},
               command.replace ? &scanned : nullptr);
  if (!findings.ok()) return std::move(findings).take_error();

  // `--quiet` skips both the report and the change summary, but not the rewrite.
  if (!command.output.quiet) {
    Status report = write_report(out, command.output.format, *findings, command.path,
                                 kProgramVersion);
    if (!report.ok()) return std::move(report).take_error();
  }

  if (command.replace) {
    // The report goes out before the first file changes; a report that could not be
    // delivered stops the rewrite, so that no change goes unreported.
    if (!out.flush()) return fail("could not write the report, so no file was changed");
    // `--unsafe-change` marks the change as unsafe; `apply_replacements` also receives
    // `allow_unsafe`.
    Change change{*command.change_label, *command.replace,
                  command.unsafe_change ? ChangeSafety::Unsafe : ChangeSafety::Safe};
    Result<ApplyCounts> counts =
        apply_replacements(*findings, command.allow_unsafe, change, *variables, scanned);
    if (!counts.ok()) return std::move(counts).take_error();
    if (!command.output.quiet) write_change_summary(out, *counts);
  }

  // A rewrite that changed files still gives 0 unless `--fail-on-match` is set and something was
  // found.
  return command.fail_on_match && !findings->empty() ? 1 : 0;
}

}  // namespace vorkel
