/*
 * Turns the parser's generic matches into the typed `Cli`; the matches are a subcommand name plus
 * values keyed by argument id. read_cli branches on the subcommand name and copies each field
 * through the small lookup helpers below. It hands the option groups that `find` and `check` share
 * to read_search_options and read_output_options. Texts that need converting are parsed again with
 * the same functions the parser's checks use, and a text that fails leaves the field at its
 * default.
 */
#include "cli/cli_reader.h"

#include <cassert>

#include "cli/value_checks.h"

namespace vorkel {
namespace {

bool flag(const ParsedCommandLine& parsed, const std::string& id) { return parsed.has(id); }

// Only the first value counts; an id that is absent, or present with an empty value list, gives
// nullopt.
std::optional<std::string> value(const ParsedCommandLine& parsed, const std::string& id) {
  auto it = parsed.args.find(id);
  if (it == parsed.args.end() || it->second.values.empty()) return std::nullopt;
  return it->second.values.front();
}

// All values in the order the parser stored them; an absent id gives an empty list rather than an
// error.
std::vector<std::string> values(const ParsedCommandLine& parsed, const std::string& id) {
  auto it = parsed.args.find(id);
  if (it == parsed.args.end()) return {};
  return it->second.values;
}

// With assertions compiled out, a missing value reads as the empty string.
std::string required(const ParsedCommandLine& parsed, const std::string& id) {
  std::optional<std::string> text = value(parsed, id);
  assert(text);
  return text.value_or("");
}

}  // namespace

SearchArgs read_search_options(const ParsedCommandLine& parsed) {
  SearchArgs out;
  out.include = values(parsed, "include");
  out.exclude = values(parsed, "exclude");
  out.changed = flag(parsed, "changed");
  if (auto text = value(parsed, "max_matches")) {
    Result<uint64_t> count = parse_max_matches(*text);
    if (count.ok()) out.max_matches = *count;
  }
  // On a failed parse num_workers keeps the default of 1 that SearchArgs starts with.
  if (auto text = value(parsed, "num_workers")) {
    Result<uint64_t> count = parse_num_workers(*text);
    if (count.ok()) out.num_workers = *count;
  }
  out.no_cache = flag(parsed, "no_cache");
  return out;
}

OutputArgs read_output_options(const ParsedCommandLine& parsed) {
  OutputArgs out;
  if (auto text = value(parsed, "format"))
    out.format = parse_output_format(*text).value_or(OutputFormat::Text);
  out.quiet = flag(parsed, "quiet");
  return out;
}

Cli read_cli(const ParsedCommandLine& parsed) {
  if (parsed.subcommand == "find") {
    CliCommand::Find find;
    find.path = required(parsed, "path");
    find.query = required(parsed, "query");
    // Variables keep their command-line order, duplicate keys included; an entry that
    // parse_var_option refuses is dropped.
    for (const std::string& text : values(parsed, "variables")) {
      auto pair = parse_var_option(text);
      if (pair.ok()) find.variables.push_back(*pair);
    }
    find.replace = value(parsed, "replace");
    find.change_label = value(parsed, "change_label");
    find.unsafe_change = flag(parsed, "unsafe_change");
    find.allow_unsafe = flag(parsed, "allow_unsafe");
    find.fail_on_match = flag(parsed, "fail_on_match");
    find.search = read_search_options(parsed);
    find.output = read_output_options(parsed);
    return Cli{CliCommand{std::move(find)}};
  }
  if (parsed.subcommand == "check") {
    CliCommand::Check check;
    check.path = required(parsed, "path");
    check.rules = value(parsed, "rules");
    check.fix = flag(parsed, "fix");
    check.allow_unsafe = flag(parsed, "allow_unsafe");
    check.search = read_search_options(parsed);
    check.output = read_output_options(parsed);
    return Cli{CliCommand{std::move(check)}};
  }
  // Any subcommand name other than `find` and `check` lands here; with assertions compiled out it
  // is read as `test-rules`.
  assert(parsed.subcommand == "test-rules");
  CliCommand::TestRules test_rules;
  test_rules.rules = value(parsed, "rules");
  return Cli{CliCommand{std::move(test_rules)}};
}

}  // namespace vorkel
