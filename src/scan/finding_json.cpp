/*
 * Converts a Finding to and from its JSON object form. finding_to_json appends members in
 * kFieldNames order and leaves out any optional that is unset. finding_from_json has record_fields
 * turn the node into one node pointer per name, in that same order, then fills each Finding member
 * with a typed reader and stops at the first failure. The index of each pointer and the position
 * of its name in kFieldNames must stay in step with the member that read fills.
 */
#include "scan/finding_json.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorkel {
namespace {

// The position of each name fixes the key order on output and the index used on input, which in
// the array form is the value's position; the count also sizes the record.
constexpr std::string_view kFieldNames[] = {"path",    "line",    "column",  "text",
                                            "rule_id", "message", "severity"};

// A null pointer means the key was absent; only a JSON string node is accepted.
Status read_text(const JsonNode* node, std::string_view name, std::string& out) {
  if (!node) return fail("missing field `" + std::string(name) + "`");
  if (node->kind != JsonNode::Kind::String)
    return fail("invalid type for `" + std::string(name) + "`, expected a string");
  out = node->text;
  return {};
}

// Only an Unsigned node passes, so -1, 1.5 and 2e0 each fail here.
Status read_count(const JsonNode* node, std::string_view name, uint64_t& out) {
  if (!node) return fail("missing field `" + std::string(name) + "`");
  if (node->kind != JsonNode::Kind::Unsigned)
    return fail("invalid type for `" + std::string(name) + "`, expected a non-negative integer");
  out = node->number;
  return {};
}

// A missing key and an explicit null both leave `out` empty; any other value is emplaced and then
// read as text, so a wrong type such as 3 still fails.
Status read_optional_text(const JsonNode* node, std::string_view name,
                          std::optional<std::string>& out) {
  if (!node || node->kind == JsonNode::Kind::Null) return {};
  out.emplace();
  return read_text(node, name, *out);
}

}  // namespace

JsonRecord finding_to_json(const Finding& finding) {
  JsonRecord object = record_object(std::size(kFieldNames));
  append_member(object, "path", finding.path);
  append_member(object, "line", finding.line);
  append_member(object, "column", finding.column);
  append_member(object, "text", finding.text);
  // Unset optionals are left out rather than written as null.
  if (finding.rule_id) append_member(object, "rule_id", *finding.rule_id);
  if (finding.message) append_member(object, "message", *finding.message);
  if (finding.severity) append_member(object, "severity", *finding.severity);
  return object;
}

Result<Finding> finding_from_json(const JsonNode& node) {
  auto fields = record_fields(node, kFieldNames, "struct Finding");
  if (!fields.ok()) return std::move(fields).take_error();
  const std::vector<const JsonNode*>& f = *fields;
  Finding finding;
  Status status;
  // Each assignment keeps the status of its own read, and the || chain stops at the first failure,
  // so the returned error names the first bad field in kFieldNames order.
  if (!(status = read_text(f[0], kFieldNames[0], finding.path)).ok() ||
      !(status = read_count(f[1], kFieldNames[1], finding.line)).ok() ||
      !(status = read_count(f[2], kFieldNames[2], finding.column)).ok() ||
      !(status = read_text(f[3], kFieldNames[3], finding.text)).ok() ||
      !(status = read_optional_text(f[4], kFieldNames[4], finding.rule_id)).ok() ||
      !(status = read_optional_text(f[5], kFieldNames[5], finding.message)).ok() ||
      !(status = read_optional_text(f[6], kFieldNames[6], finding.severity)).ok())
    return std::move(status).take_error();
  return finding;
}

}  // namespace vorkel
