#pragma once

// Test support for reports: findings built from the fields a report shows, with a byte range
// and captures that no report may print.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/string_map.h"
#include "findings/finding.h"

namespace vorkel::finding_testing {

// Set on every finding so that a report printing any of it fails the comparison.
struct Unprinted {
  uint64_t start_byte = 0;
  uint64_t end_byte = 0;
  StringMap captures;
};

inline Finding make_finding(const Unprinted& unprinted, std::string path, uint64_t line,
                            uint64_t column, std::string text,
                            std::optional<std::string> rule_id = {},
                            std::optional<std::string> message = {},
                            std::optional<std::string> severity = {}) {
  Finding f;
  f.path = std::move(path);
  f.line = line;
  f.column = column;
  f.text = std::move(text);
  f.rule_id = std::move(rule_id);
  f.message = std::move(message);
  f.severity = std::move(severity);
  f.start_byte = unprinted.start_byte;
  f.end_byte = unprinted.end_byte;
  f.captures = unprinted.captures;
  return f;
}

}  // namespace vorkel::finding_testing
