#pragma once

// The one way the system writes JSON: the cache file, the JSON and JSON Lines reports and
// the SARIF document all go through `json_text`.
//
// Pretty: two blanks per level, one element or member per line, "[]" and "{}" for empty
// containers, a member written as key, ": ", value, nothing after the last bracket.
// Compact: no white space at all. Strings escape `"` and `\`, write U+0008, U+0009, U+000A,
// U+000C and U+000D as \b \t \n \f \r and every other control below U+0020 as \u00xx
// (lower-case hex); everything else, `/`, U+007F and non-ASCII included, stays as UTF-8.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "base/result.h"

namespace vorkel {

enum class JsonLayout { Pretty, Compact };

// Records whose members stay in the order they were added (a finding, the cache records).
using JsonRecord = nlohmann::ordered_json;
// Objects keep their members in byte-wise key order (the SARIF document).
using JsonValue = nlohmann::json;

// An empty object with room for `members` members. Reserve before appending many: the
// ordered object's members have const keys, so growing it copies every value deeply.
JsonRecord record_object(size_t members);

// Appends a member without looking for an existing one with the same key. The caller
// guarantees unique keys (e.g. copied from an ordered map); this keeps building large
// objects linear where the ordered object's own insert scans every member.
void append_member(JsonRecord& object, std::string key, JsonRecord value);

// Fails with the writer's description when a string is not valid UTF-8.
Result<std::string> json_text(const JsonRecord& value, JsonLayout layout);
Result<std::string> json_text(const JsonValue& value, JsonLayout layout);

}  // namespace vorkel
