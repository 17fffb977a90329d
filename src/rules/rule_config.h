#pragma once

// The rule configuration as read from TOML: a standalone rule file, or the [tool.vorkel]
// table of a pyproject.toml. Fields are in declaration order, which is also the order in
// which an array standing for a record fills them and in which missing fields are named.

#include <optional>
#include <string>
#include <vector>

#include "base/string_map.h"

namespace vorkel {

// Written "safe" and "unsafe" in TOML.
enum class ChangeSafety { Safe, Unsafe };

// A rewrite that a rule offers for its matches.
struct Change {
  std::string label;    // required
  std::string replace;  // required; a replacement template
  ChangeSafety safety = ChangeSafety::Safe;

  bool operator==(const Change&) const = default;
};

// The severity of a rule table without a `severity` key: "warning".
std::string default_severity();

struct Rule {
  std::string id;       // required
  std::string query;    // required
  std::string message;  // required
  std::string severity = default_severity();
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  StringMap variables;
  std::optional<Change> change;
  std::vector<std::string> valid;
  std::vector<std::string> invalid;

  bool operator==(const Rule&) const = default;
};

// A standalone rule file, and also the merged configuration handed to the rest of the
// system.
struct RuleFile {
  std::vector<std::string> exclude;
  StringMap variables;
  std::vector<Rule> rules;

  bool operator==(const RuleFile&) const = default;
};

// The [tool.vorkel] table. `rules_file` is the `rules-file` key.
struct PyProjectVorkel {
  std::vector<std::string> exclude;
  StringMap variables;
  std::vector<Rule> rules;
  std::optional<std::string> rules_file;
};

// The `tool` table of a pyproject.toml; every other tool's table is skipped.
struct PyProjectTools {
  std::optional<PyProjectVorkel> vorkel;
};

// The root of a pyproject.toml.
struct PyProject {
  std::optional<PyProjectTools> tool;
};

}  // namespace vorkel
