/*
 * Writes CacheData as pretty JSON into `output.text`, one file at a time, calling `flush` after
 * each file. One EscapedTexts memo is shared by the whole write, so each table text is escaped at
 * most once. write_file writes the file's hash and its results lists, and write_finding writes
 * each finding. The first error stops the write and is returned.
 */
#include "scan/cache_writer.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/json_text.h"

namespace vorkel {
namespace {

// The table's texts as JSON strings, each escaped once however often it is written: the
// cache repeats its results keys in every file and a path in every finding of a file.
class EscapedTexts {
 public:
  // One empty slot per table id; the vector is never resized, so the views handed out stay valid.
  explicit EscapedTexts(const TextTable& table) : table_(table), escaped_(table.size()) {}

  // Escapes on first request and keeps the result; a failed escape leaves the slot empty, so a
  // later request tries again and fails again.
  Result<std::string_view> operator[](uint32_t id) {
    std::optional<std::string>& escaped = escaped_[id];
    if (!escaped) {
      std::string text;
      Status status = append_json_string(text, table_[id]);
      if (!status.ok()) return std::move(status).take_error();
      escaped = std::move(text);
    }
    return std::string_view(*escaped);
  }

 private:
  const TextTable& table_;
  std::vector<std::optional<std::string>> escaped_;
};

Status write_finding(JsonWriter& json, EscapedTexts& escaped, const CachedFinding& finding,
                     std::string_view text) {
  // The path is fetched before the object is opened, so a failed escape returns before any of this
  // finding is written.
  Result<std::string_view> path = escaped[finding.path];
  if (!path.ok()) return std::move(path).take_error();
  json.begin_object();
  json.escaped_key("\"path\"");
  json.escaped_string(*path);
  json.escaped_key("\"line\"");
  json.number(finding.line);
  json.escaped_key("\"column\"");
  json.number(finding.column);
  json.escaped_key("\"text\"");
  Status written = json.string(text);
  if (!written.ok()) return written;
  // An entry whose id is kNoText is left out of the object, key and all.
  const std::pair<std::string_view, uint32_t> optional[] = {
      {"\"rule_id\"", finding.rule_id},
      {"\"message\"", finding.message},
      {"\"severity\"", finding.severity},
  };
  for (const auto& [key, id] : optional) {
    if (id == kNoText) continue;
    Result<std::string_view> value = escaped[id];
    if (!value.ok()) return std::move(value).take_error();
    json.escaped_key(key);
    json.escaped_string(*value);
  }
  json.end_object();
  return {};
}

Status write_file(JsonWriter& json, EscapedTexts& escaped, const CachedFile& file) {
  json.begin_object();
  json.escaped_key("\"hash\"");
  Status status = json.string(file.hash);
  if (!status.ok()) return status;
  json.escaped_key("\"results\"");
  json.begin_object();
  // The callback returns nothing, so the first failure is kept in `status` and every later call
  // returns at once.
  for_each_list(file, [&](const CachedListView& list) {
    if (!status.ok()) return;
    Result<std::string_view> key = escaped[list.key];
    if (!key.ok()) {
      status = std::move(key).take_error();
      return;
    }
    json.escaped_key(*key);
    json.begin_array();
    // Each finding's text is the next `text_size` bytes of `list.texts`: sizes 3 then 5 take bytes
    // [0,3) and [3,8).
    size_t text = 0;
    for (const CachedFinding& finding : list.findings) {
      status = write_finding(json, escaped, finding, list.texts.substr(text, finding.text_size));
      if (!status.ok()) return;
      text += finding.text_size;
    }
    json.end_array();
  });
  if (!status.ok()) return status;
  json.end_object();
  json.end_object();
  return {};
}

}  // namespace

Status write_cache_text(const CacheData& data, CacheTextOutput& output) {
  JsonWriter json(output.text, JsonLayout::Pretty);
  EscapedTexts escaped(data.texts);
  json.begin_object();
  json.escaped_key("\"version\"");
  json.number(data.version);
  json.escaped_key("\"files\"");
  json.begin_object();
  for (const auto& [key, file] : data.files) {
    Status status = json.key(key);
    if (status.ok()) status = write_file(json, escaped, file);
    if (!status.ok()) return status;
    // A false flush ends the write at once with an empty status.
    if (!output.flush()) return {};
  }
  json.end_object();
  json.end_object();
  return {};
}

Result<std::string> encode_cache_data(const CacheData& data) {
  CacheTextOutput output;
  Status status = write_cache_text(data, output);
  if (!status.ok()) return std::move(status).take_error();
  return std::move(output.text);
}

}  // namespace vorkel
