#pragma once

// The parsed command line that the driver reads: one subcommand with its typed options.
// Paths are kept as the raw bytes the operating system passed; every other text is UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "report/output_format.h"

namespace vorkel {

// Options shared by `find` and `check` that choose the files and how they are scanned.
struct SearchArgs {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool changed = false;
  std::optional<uint64_t> max_matches;
  bool no_cache = false;
  uint64_t num_workers = 1;

  bool operator==(const SearchArgs&) const = default;
};

// Options shared by `find` and `check` that shape the report.
struct OutputArgs {
  OutputFormat format = OutputFormat::Text;
  bool quiet = false;

  bool operator==(const OutputArgs&) const = default;
};

// The variants of `CliCommand`, one per subcommand; declared outside it so that the
// variant can see them complete.
struct FindCommand {
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> variables;  // command-line order
  std::optional<std::string> replace;
  std::optional<std::string> change_label;
  bool unsafe_change = false;
  bool allow_unsafe = false;
  bool fail_on_match = false;
  SearchArgs search;
  OutputArgs output;

  bool operator==(const FindCommand&) const = default;
};

struct CheckCommand {
  std::string path;
  std::optional<std::string> rules;
  bool fix = false;
  bool allow_unsafe = false;
  SearchArgs search;
  OutputArgs output;

  bool operator==(const CheckCommand&) const = default;
};

struct TestRulesCommand {
  std::optional<std::string> rules;

  bool operator==(const TestRulesCommand&) const = default;
};

struct CliCommand {
  using Find = FindCommand;
  using Check = CheckCommand;
  using TestRules = TestRulesCommand;

  std::variant<Find, Check, TestRules> value;

  bool operator==(const CliCommand&) const = default;
};

struct Cli {
  CliCommand command;

  bool operator==(const Cli&) const = default;
};

}  // namespace vorkel
