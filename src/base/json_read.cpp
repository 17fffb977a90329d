#include "base/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace vorkel {
namespace {

// Builds the tree from nlohmann's event stream. nlohmann's parser keeps its own place
// without recursion; the depth cap bounds this tree's recursive destruction.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(JsonNode{}); }
  bool boolean(bool) override { return add(scalar(JsonNode::Kind::Boolean)); }
  bool number_integer(number_integer_t) override { return add(scalar(JsonNode::Kind::Signed)); }
  bool number_unsigned(number_unsigned_t value) override {
    JsonNode node = scalar(JsonNode::Kind::Unsigned);
    node.number = value;
    return add(std::move(node));
  }
  bool number_float(number_float_t, const string_t&) override {
    return add(scalar(JsonNode::Kind::Float));
  }
  bool string(string_t& value) override {
    JsonNode node = scalar(JsonNode::Kind::String);
    node.text = std::move(value);
    return add(std::move(node));
  }
  bool binary(binary_t&) override { return add(JsonNode{}); }  // not produced by text input
  bool start_object(std::size_t) override { return open(JsonNode::Kind::Object); }
  bool key(string_t& value) override {
    key_ = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonNode::Kind::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
    error_ = e.what();
    return false;
  }

  Result<JsonNode> finish(bool parsed) {
    if (!parsed || !done_) return fail(error_.empty() ? "invalid JSON" : error_);
    return std::move(root_);
  }

 private:
  // A container being read: its kind, the key it goes under in its parent object, and its
  // elements or members so far.
  struct Open {
    JsonNode::Kind kind = JsonNode::Kind::Array;
    std::string key;
    std::vector<JsonNode> items;
    std::vector<std::pair<std::string, JsonNode>> members;
  };

  static JsonNode scalar(JsonNode::Kind kind) {
    JsonNode node;
    node.kind = kind;
    return node;
  }

  bool add(JsonNode node) {
    if (depth_ == 0) {
      root_ = std::move(node);
      done_ = true;
      return true;
    }
    Open& parent = stack_[depth_ - 1];
    if (parent.kind == JsonNode::Kind::Array)
      parent.items.push_back(std::move(node));
    else
      parent.members.emplace_back(std::move(key_), std::move(node));
    return true;
  }

  bool open(JsonNode::Kind kind) {
    if (depth_ >= kMaxJsonDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    if (depth_ == stack_.size()) stack_.emplace_back();
    Open& frame = stack_[depth_++];
    frame.kind = kind;
    frame.key = std::move(key_);
    return true;
  }

  // Each level's scratch lists are reused for every container at that level; the finished
  // container gets lists of its exact size. Growing every container's own lists instead
  // leaves the allocator sorting through a churn of freed blocks on large documents.
  bool close() {
    Open& frame = stack_[--depth_];
    JsonNode node = scalar(frame.kind);
    node.items.reserve(frame.items.size());
    std::move(frame.items.begin(), frame.items.end(), std::back_inserter(node.items));
    frame.items.clear();
    node.members.reserve(frame.members.size());
    std::move(frame.members.begin(), frame.members.end(), std::back_inserter(node.members));
    frame.members.clear();
    key_ = std::move(frame.key);
    return add(std::move(node));
  }

  std::vector<Open> stack_;  // grows to the deepest level seen; frames below depth_ are open
  size_t depth_ = 0;
  std::string key_;
  JsonNode root_;
  bool done_ = false;
  std::string error_;
};

}  // namespace

Result<JsonNode> parse_json_strict(std::string_view text) {
  // nlohmann skips a leading byte-order mark; in a JSON text it is just a stray character.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
  TreeBuilder builder;
  bool parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json,
                                          /*strict=*/true);
  return builder.finish(parsed);
}

Result<std::vector<const JsonNode*>> record_fields(const JsonNode& node,
                                                   std::span<const std::string_view> names,
                                                   std::string_view record_name) {
  std::vector<const JsonNode*> fields(names.size(), nullptr);
  if (node.kind == JsonNode::Kind::Array) {
    if (node.items.size() != names.size())
      return fail("invalid length " + std::to_string(node.items.size()) + ", expected " +
                  std::string(record_name) + " with " + std::to_string(names.size()) +
                  " elements");
    for (size_t i = 0; i < names.size(); ++i) fields[i] = &node.items[i];
    return fields;
  }
  if (node.kind != JsonNode::Kind::Object)
    return fail("invalid type, expected " + std::string(record_name));
  for (const auto& [key, value] : node.members) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (key != names[i]) continue;
      if (fields[i]) return fail("duplicate field `" + key + "`");
      fields[i] = &value;
      break;
    }
  }
  return fields;
}

}  // namespace vorkel
