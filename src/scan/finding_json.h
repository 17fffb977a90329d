#pragma once

// The JSON object form of a finding, shared by the cache file and the JSON reports:
// path, line, column, text, then rule_id, message and severity when present. The fields
// kept in memory only (byte range, captures) are never written.

#include "base/json_read.h"
#include "base/json_text.h"
#include "base/result.h"
#include "scan/finding.h"

namespace vorkel {

JsonRecord finding_to_json(const Finding& finding);

// Reads a finding back: the four required fields, the optional ones missing or null, other
// keys skipped; a duplicate key or a wrong type fails. The seven-value array form is
// accepted too. Byte range and captures come back zero and empty.
Result<Finding> finding_from_json(const JsonNode& node);

}  // namespace vorkel
