#pragma once

// The JSON object form of a finding, as the JSON reports write it: path, line, column,
// text, then rule_id, message and severity when present. The fields kept in memory only
// (byte range, captures) are never written. The cache writes and reads the same form
// itself (cache_writer, cache_reader).

#include "base/json_text.h"
#include "findings/finding.h"

namespace vorkel {

JsonRecord finding_to_json(const Finding& finding);

}  // namespace vorkel
