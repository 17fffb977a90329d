#pragma once

// Strict reading of JSON records (the cache file). nlohmann's own document type keeps only
// the last of two members with the same key, so records that must reject duplicates are
// read into this small tree instead, which keeps every member in document order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vorkel {

struct JsonNode {
  enum class Kind {
    Null,
    Boolean,
    Unsigned,  // a non-negative integer that fits 64 bits, in `number`
    Signed,    // an integer written with a minus sign
    Float,     // a fraction, an exponent, or an integer too large for 64 bits
    String,    // in `text`
    Array,     // in `items`
    Object,    // in `members`, document order, duplicates kept
  };

  // Declared here and defaulted below the class: `members` holds JsonNode inside std::pair,
  // and clang with libstdc++ cannot instantiate that pair while the implicit members of a
  // still incomplete JsonNode are being defined.
  JsonNode();
  JsonNode(const JsonNode&);
  JsonNode(JsonNode&&) noexcept;
  JsonNode& operator=(const JsonNode&);
  JsonNode& operator=(JsonNode&&) noexcept;
  ~JsonNode();

  Kind kind = Kind::Null;
  uint64_t number = 0;
  std::string text;
  std::vector<JsonNode> items;
  std::vector<std::pair<std::string, JsonNode>> members;
};

inline JsonNode::JsonNode() = default;
inline JsonNode::JsonNode(const JsonNode&) = default;
inline JsonNode::JsonNode(JsonNode&&) noexcept = default;
inline JsonNode& JsonNode::operator=(const JsonNode&) = default;
inline JsonNode& JsonNode::operator=(JsonNode&&) noexcept = default;
inline JsonNode::~JsonNode() = default;

// The deepest nesting accepted; deeper documents fail rather than exhaust the stack.
inline constexpr size_t kMaxJsonDepth = 128;

// One JSON value, optionally surrounded by white space; anything else after it fails.
Result<JsonNode> parse_json_strict(std::string_view text);

// The fields of a record, one entry per name (nullptr when absent). An object may hold the
// named members in any order, each at most once, and other members, which are skipped; an
// array must hold exactly one value per name, in order.
Result<std::vector<const JsonNode*>> record_fields(const JsonNode& node,
                                                   std::span<const std::string_view> names,
                                                   std::string_view record_name);

}  // namespace vorkel
