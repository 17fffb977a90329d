#pragma once

// The one way the system writes JSON: the JSON and JSON Lines reports and the SARIF
// document go through `json_text`; the cache file, too large to be built as a tree first,
// is written piece by piece through `JsonWriter`, in the same layouts.
//
// Pretty: two blanks per level, one element or member per line, "[]" and "{}" for empty
// containers, a member written as key, ": ", value, nothing after the last bracket.
// Compact: no white space at all. Strings escape `"` and `\`, write U+0008, U+0009, U+000A,
// U+000C and U+000D as \b \t \n \f \r and every other control below U+0020 as \u00xx
// (lower-case hex); everything else, `/`, U+007F and non-ASCII included, stays as UTF-8.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Appends `text` as a JSON string, quoted and escaped as above. Fails, as json_text does and
// with its words, when `text` is not valid UTF-8; `out` then holds a partial string.
Status append_json_string(std::string& out, std::string_view text);

// Writes one JSON value piece by piece at the end of `out`, in either layout, without
// building a tree; the caller may take the text written so far out of `out` at any time.
// The caller keeps the calls well formed: a key before each member's value, every
// container closed.
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonLayout layout)
      : out_(out), pretty_(layout == JsonLayout::Pretty) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  Status key(std::string_view name);
  Status string(std::string_view text);
  void number(uint64_t value);
  // A key or string already quoted and escaped by append_json_string, written as it is: a
  // text written many times is escaped once.
  void escaped_key(std::string_view quoted);
  void escaped_string(std::string_view quoted);

 private:
  void open(char bracket);
  void close(char bracket);
  // What goes before a value or a key: nothing after a key, else the separator from the
  // previous element and the line break and indentation of the pretty layout.
  void start_element();
  void after_key();

  std::string& out_;
  bool pretty_;
  std::vector<uint8_t> has_elements_;  // one per open container: whether it has any yet
  bool after_key_ = false;
};

}  // namespace vorkel
