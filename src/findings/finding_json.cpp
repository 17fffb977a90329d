/*
 * Builds a finding's JSON record one member at a time, so keys come out in append order; an
 * optional field is appended only when set, and never as null.
 */
#include "findings/finding_json.h"

namespace vorkel {

JsonRecord finding_to_json(const Finding& finding) {
  // Seven is the most members a finding can have: four always written, three optional.
  JsonRecord object = record_object(/*members=*/7);
  append_member(object, "path", finding.path);
  append_member(object, "line", finding.line);
  append_member(object, "column", finding.column);
  append_member(object, "text", finding.text);
  if (finding.rule_id) append_member(object, "rule_id", *finding.rule_id);
  if (finding.message) append_member(object, "message", *finding.message);
  if (finding.severity) append_member(object, "severity", *finding.severity);
  return object;
}

}  // namespace vorkel
