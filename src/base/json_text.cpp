#include "base/json_text.h"

#include <string_view>
#include <utility>

namespace vorkel {
namespace {

// nlohmann prefixes its texts with "[json.exception.<kind>.<id>] "; messages carry only the
// description after it.
std::string describe(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  size_t end = text.find("] ");
  if (text.starts_with("[json.exception.") && end != std::string_view::npos)
    text.remove_prefix(end + 2);
  return std::string(text);
}

template <typename Json>
Result<std::string> dump_json(const Json& value, JsonLayout layout) {
  // nlohmann's serializer already writes the system's layout byte for byte when ASCII is
  // not forced: lower-case \u00xx for other controls, U+007F and non-ASCII unchanged.
  try {
    return value.dump(layout == JsonLayout::Pretty ? 2 : -1, ' ', /*ensure_ascii=*/false,
                      nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail(describe(e));
  }
}

}  // namespace

JsonRecord record_object(size_t members) {
  JsonRecord object = JsonRecord::object();
  object.get_ref<JsonRecord::object_t&>().reserve(members);
  return object;
}

void append_member(JsonRecord& object, std::string key, JsonRecord value) {
  if (!object.is_object()) object = JsonRecord::object();
  // ordered_map is a vector of pairs; appending to it directly skips the linear key search.
  object.get_ref<JsonRecord::object_t&>().emplace_back(std::move(key), std::move(value));
}

Result<std::string> json_text(const JsonRecord& value, JsonLayout layout) {
  return dump_json(value, layout);
}

Result<std::string> json_text(const JsonValue& value, JsonLayout layout) {
  return dump_json(value, layout);
}

}  // namespace vorkel
