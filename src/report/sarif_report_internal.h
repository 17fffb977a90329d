#pragma once

// The pieces of the SARIF log that tests check one by one.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "findings/finding.h"

namespace vorkel {

// Each rule key with its position in the byte order of the keys, counted from 0.
using SarifRuleIndex = std::map<std::string, uint64_t, std::less<>>;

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

// One result. `artifact_base` comes from `sarif_artifact_base`; the finding's rule key must
// be in `rule_index`.
JsonValue sarif_result(const Finding& finding, std::string_view artifact_base,
                       const SarifRuleIndex& rule_index);

// The whole log for `findings` against the command's PATH `root`.
JsonValue sarif_document(const std::vector<Finding>& findings, std::string_view root,
                         std::string_view version);

}  // namespace vorkel
