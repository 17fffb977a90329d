#pragma once

// The SARIF 2.1.0 log of a run: one run, one tool driver with a descriptor per distinct
// rule, one result per finding in list order. `find` findings have no rule and share the
// pseudo-rule "vorkel/find". Every object is a `JsonValue`, so members come out in byte
// order of their keys whatever order they are added in.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "findings/finding.h"

namespace vorkel {

// Descriptors by rule key, in byte order of the keys.
using SarifRules = std::map<std::string, JsonValue, std::less<>>;
// Each rule key with its position in `SarifRules` order, counted from 0.
using SarifRuleIndex = std::map<std::string, uint64_t, std::less<>>;

// The finding's rule id, or "vorkel/find" when it has none.
std::string_view sarif_rule_key(const Finding& finding);

// "error" -> "error", "info" -> "note", anything else or nothing -> "warning" (exact,
// case-sensitive).
std::string_view sarif_level(const std::optional<std::string>& severity);

// What artifact addresses are relative to: the parent of `root` when `root` names an
// existing regular file (links followed; "" for a bare file name), else `root` itself.
// Tests the file system once, so a report computes it once.
std::string sarif_artifact_base(std::string_view root);

// `path` relative to `base` when `base` is a whole-component prefix of it (else `path`
// unchanged), backslashes turned into slashes, then every byte other than an ASCII letter,
// digit or one of "-._~/" written as "%XX" (upper-case hex).
std::string sarif_artifact_uri(std::string_view path, std::string_view base);

// The content hash of the rule key, address, decimal line and text joined by NULs. The
// column stays out, so equal matches on one line share a fingerprint.
std::string sarif_fingerprint(std::string_view rule_key, std::string_view uri, uint64_t line,
                              std::string_view text);

// The descriptor of `rule_key`, described by the first finding that has the key.
JsonValue sarif_rule_descriptor(std::string_view rule_key, const Finding& first);

// Numbers the keys of `rules` in their (byte) order.
SarifRuleIndex sarif_rule_index_pairs(const SarifRules& rules);

// One result. `artifact_base` comes from `sarif_artifact_base`; the finding's rule key must
// be in `rule_index`.
JsonValue sarif_result(const Finding& finding, std::string_view artifact_base,
                       const SarifRuleIndex& rule_index);

// The whole log for `findings` against the command's PATH `root`.
JsonValue sarif_document(const std::vector<Finding>& findings, std::string_view root);

// Prints the pretty document and one line feed in a single write, or nothing and fails
// with "could not encode SARIF: {}".
Status write_sarif_report(std::ostream& out, const std::vector<Finding>& findings,
                          std::string_view root);

}  // namespace vorkel
