#include "report/sarif_report.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/content_hash.h"
#include "base/json_text.h"
#include "base/os/file_system.h"
#include "base/path_components.h"
#include "base/text.h"

namespace vorkel {
namespace {

constexpr std::string_view kSchema = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view kFindRuleKey = "vorkel/find";
constexpr std::string_view kDefaultMessage = "Structural query matched";

JsonValue text_object(std::string_view text) {
  JsonValue object = JsonValue::object();
  object["text"] = std::string(text);
  return object;
}

// Unicode scalar values in UTF-8 text: every byte that does not continue a sequence.
uint64_t scalar_count(std::string_view text) {
  uint64_t count = 0;
  for (char c : text)
    if (!is_continuation_byte(c)) ++count;
  return count;
}

bool is_unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
         byte == '~' || byte == '/';
}

JsonValue region(const Finding& finding) {
  // The text is one line, so the region never leaves the finding's line. An empty match
  // still covers one column.
  uint64_t width = finding.text.empty() ? 1 : scalar_count(finding.text);
  JsonValue object = JsonValue::object();
  object["startLine"] = finding.line;
  object["startColumn"] = finding.column;
  object["endLine"] = finding.line;
  object["endColumn"] = finding.column + width;
  object["snippet"] = text_object(finding.text);
  return object;
}

// "error" -> "error", "info" -> "note", anything else or nothing -> "warning" (exact,
// case-sensitive).
std::string_view sarif_level(const std::optional<std::string>& severity) {
  if (severity == "error") return "error";
  if (severity == "info") return "note";
  return "warning";
}

// Descriptors by rule key, in byte order of the keys.
using SarifRules = std::map<std::string, JsonValue, std::less<>>;
// Each rule key with its position in the byte order of the keys, counted from 0.
using SarifRuleIndex = std::map<std::string, uint64_t, std::less<>>;

// The finding's rule id, or "vorkel/find" when it has none.
std::string_view sarif_rule_key(const Finding& finding) {
  return finding.rule_id ? std::string_view(*finding.rule_id) : kFindRuleKey;
}

// The descriptor of `rule_key`, described by the first finding that has the key.
JsonValue sarif_rule_descriptor(std::string_view rule_key, const Finding& first) {
  JsonValue configuration = JsonValue::object();
  configuration["level"] = std::string(sarif_level(first.severity));
  JsonValue descriptor = JsonValue::object();
  descriptor["id"] = std::string(rule_key);
  descriptor["shortDescription"] = text_object(first.message.value_or(std::string(kDefaultMessage)));
  descriptor["defaultConfiguration"] = std::move(configuration);
  return descriptor;
}

// Numbers the keys of `rules` in their (byte) order.
SarifRuleIndex sarif_rule_index_pairs(const SarifRules& rules) {
  SarifRuleIndex index;
  uint64_t position = 0;
  for (const auto& [key, descriptor] : rules) index.emplace(key, position++);
  return index;
}

// What artifact addresses are relative to: the parent of `root` when `root` names an
// existing regular file (links followed; "" for a bare file name), else `root` itself.
// Tests the file system once, so a report computes it once.
std::string sarif_artifact_base(std::string_view root) { return root_directory(std::string(root)); }

// `path` relative to `base` when `base` is a whole-component prefix of it (else `path`
// unchanged), backslashes turned into slashes, then every byte other than an ASCII letter,
// digit or one of "-._~/" written as "%XX" (upper-case hex).
std::string sarif_artifact_uri(std::string_view path, std::string_view base) {
  std::optional<std::string> relative = strip_path_prefix(path, base);
  std::string rest = relative ? std::move(*relative) : std::string(path);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  uri.reserve(rest.size());
  for (unsigned char byte : rest) {
    // A backslash is a separator on some systems and part of a name on others; the
    // address uses "/" either way.
    if (byte == '\\') byte = '/';
    if (is_unreserved(byte)) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

// The content hash of the rule key, address, decimal line and text joined by NULs. The
// column stays out, so equal matches on one line share a fingerprint.
std::string sarif_fingerprint(std::string_view rule_key, std::string_view uri, uint64_t line,
                              std::string_view text) {
  std::string material;
  material.reserve(rule_key.size() + uri.size() + text.size() + 24);
  material += rule_key;
  material += '\0';
  material += uri;
  material += '\0';
  material += std::to_string(line);
  material += '\0';
  material += text;
  return content_hash(material);
}

// One result. `artifact_base` comes from `sarif_artifact_base`; the finding's rule key must
// be in `rule_index`.
JsonValue sarif_result(const Finding& finding, std::string_view artifact_base,
                       const SarifRuleIndex& rule_index) {
  std::string_view key = sarif_rule_key(finding);
  std::string uri = sarif_artifact_uri(finding.path, artifact_base);
  auto position = rule_index.find(key);
  assert(position != rule_index.end());

  JsonValue artifact = JsonValue::object();
  artifact["uri"] = uri;
  JsonValue physical = JsonValue::object();
  physical["artifactLocation"] = std::move(artifact);
  physical["region"] = region(finding);
  JsonValue location = JsonValue::object();
  location["physicalLocation"] = std::move(physical);

  JsonValue fingerprints = JsonValue::object();
  fingerprints["vorkel/v1"] = sarif_fingerprint(key, uri, finding.line, finding.text);

  JsonValue result = JsonValue::object();
  result["ruleId"] = std::string(key);
  result["ruleIndex"] = position->second;
  result["level"] = std::string(sarif_level(finding.severity));
  result["message"] = text_object(finding.message.value_or(std::string(kDefaultMessage)));
  result["locations"] = JsonValue::array({std::move(location)});
  result["partialFingerprints"] = std::move(fingerprints);
  return result;
}

// The whole log for `findings` against the command's PATH `root`.
JsonValue sarif_document(const std::vector<Finding>& findings, std::string_view root,
                         std::string_view version) {
  SarifRules rules;
  for (const Finding& finding : findings) {
    std::string_view key = sarif_rule_key(finding);
    // The first finding of a rule describes it; later ones change nothing.
    if (rules.find(key) == rules.end())
      rules.emplace(std::string(key), sarif_rule_descriptor(key, finding));
  }
  SarifRuleIndex rule_index = sarif_rule_index_pairs(rules);

  std::string base = sarif_artifact_base(root);
  JsonValue results = JsonValue::array();
  results.get_ref<JsonValue::array_t&>().reserve(findings.size());
  for (const Finding& finding : findings) results.push_back(sarif_result(finding, base, rule_index));

  JsonValue descriptors = JsonValue::array();
  for (auto& [key, descriptor] : rules) descriptors.push_back(std::move(descriptor));

  JsonValue driver = JsonValue::object();
  driver["name"] = "vorkel";
  driver["version"] = std::string(version);
  driver["rules"] = std::move(descriptors);
  JsonValue tool = JsonValue::object();
  tool["driver"] = std::move(driver);
  JsonValue run = JsonValue::object();
  run["tool"] = std::move(tool);
  run["results"] = std::move(results);

  JsonValue document = JsonValue::object();
  document["$schema"] = std::string(kSchema);
  document["version"] = "2.1.0";
  document["runs"] = JsonValue::array({std::move(run)});
  return document;
}

}  // namespace

Status write_sarif_report(std::ostream& out, const std::vector<Finding>& findings,
                          std::string_view root, std::string_view version) {
  Result<std::string> text = json_text(sarif_document(findings, root, version), JsonLayout::Pretty);
  if (!text.ok()) return fail("could not encode SARIF: " + text.error());
  *text += '\n';
  out.write(text->data(), static_cast<std::streamsize>(text->size()));
  return {};
}

}  // namespace vorkel
