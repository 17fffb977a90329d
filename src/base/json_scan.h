#pragma once

// Strict reading of one JSON text as a stream of events, without building a tree (the result
// cache's reader builds its data straight from them): one value with white space (blank,
// tab, line feed, carriage return) around it and nothing else; strings of valid UTF-8
// without raw control characters, with the standard escapes and \u escapes whose surrogates
// pair up; numbers as RFC 8259 writes them, whose value is finite as a double. That is what
// nlohmann's strict parser accepts, but for a byte-order mark before the value, which
// nlohmann skips, and a NUL byte after it, which nlohmann takes for the end of the text: both
// are refused here as text outside the value.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace vorkel {

enum class JsonNumber {
  Unsigned,  // a non-negative integer that fits 64 bits, without fraction or exponent
  Other,     // a negative integer, a fraction, an exponent, or an integer beyond 64 bits
};

// What the reading meets, in text order. Each returns false to stop the reading; texts are
// valid only during the call.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool number(JsonNumber kind, uint64_t value) = 0;  // `value` of an Unsigned only
  virtual bool string(std::string_view text) = 0;
  virtual bool key(std::string_view name) = 0;  // before the member's value
  virtual bool begin_object() = 0;
  virtual bool end_object() = 0;
  virtual bool begin_array() = 0;
  virtual bool end_array() = 0;
};

// Fails with "{what} at byte {n}" where the text stops being JSON, or with "stopped at byte
// {n}" when an event returned false (the handler knows why).
Status scan_json(std::string_view text, JsonEvents& events);

}  // namespace vorkel
