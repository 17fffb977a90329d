#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/string_map.h"

namespace vorkel {

// One match. The first seven fields are the ones written out (in this order); the last
// four live in memory only and are zero/empty for a finding read back from the cache.
struct Finding {
  std::string path;
  uint64_t line = 0;    // 1-based
  uint64_t column = 0;  // 1-based, in bytes
  std::string text;     // first line of the matched node's text
  std::optional<std::string> rule_id;
  std::optional<std::string> message;
  std::optional<std::string> severity;
  uint64_t start_byte = 0;
  uint64_t end_byte = 0;
  StringMap captures;
  // The file's path as the run's file list gave it, raw bytes, where that is not `path`:
  // `path` shows bytes that are not UTF-8 as U+FFFD, so two files can show alike, and a
  // rewrite must open the listed one. Empty where the two are the same, as for nearly every
  // file, so that the findings of a run hold each path once (the find and check runs set it).
  std::string listed_path;

  // The path a rewrite opens: the file's path as listed.
  const std::string& listed() const { return listed_path.empty() ? path : listed_path; }

  bool operator==(const Finding&) const = default;
};

// What the tree walk is told about the rule being run; all absent for `find`. The id alone
// switches the suppression comments on.
struct RuleInfo {
  std::optional<std::string> id;
  std::optional<std::string> message;
  std::optional<std::string> severity;
};

// The order of findings: path bytes (a proper prefix first), then line, then column.
bool finding_less(const Finding& a, const Finding& b);
// Stable: findings at one place keep their order (walk order, or rule order in `check`).
void sort_findings(std::vector<Finding>& findings);

}  // namespace vorkel
