#include "base/json_text.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/text.h"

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

// nlohmann's serializer's words for a string that is not UTF-8: the index of the byte at
// which decoding failed, or the last byte when the text ends inside a character.
std::string describe_invalid_utf8(std::string_view text, const Utf8Error& error) {
  auto hex_byte = [](unsigned char byte) {
    const char digits[] = "0123456789ABCDEF";
    return std::string{'0', 'x', digits[byte >> 4], digits[byte & 0xF]};
  };
  if (error.error_length == 0)
    return "incomplete UTF-8 string; last byte: " +
           hex_byte(static_cast<unsigned char>(text.back()));
  // A byte that cannot start a character fails where it stands; otherwise decoding fails at
  // the first byte that cannot continue the character.
  auto lead = static_cast<unsigned char>(text[error.valid_up_to]);
  bool bad_lead = !U8_IS_LEAD(lead);
  size_t index = bad_lead ? error.valid_up_to : error.valid_up_to + error.error_length;
  return "invalid UTF-8 byte at index " + std::to_string(index) + ": " +
         hex_byte(static_cast<unsigned char>(text[index]));
}

bool is_plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// How many bytes at the front of `text` a JSON string holds as they stand, with no escape and
// no check: printable ASCII but the quotation mark and the backslash.
size_t json_plain_length(std::string_view text) {
  // Eight bytes at a time while none of them is below 0x20, a quotation mark, a backslash or
  // above ASCII (the usual tests for a zero byte and a byte below a bound, on each byte).
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  size_t i = 0;
  for (uint64_t x; text.size() - i >= sizeof x; i += sizeof x) {
    std::memcpy(&x, text.data() + i, sizeof x);
    uint64_t quote = x ^ (kOnes * '"');
    uint64_t backslash = x ^ (kOnes * '\\');
    uint64_t special = ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) |
                       ((backslash - kOnes) & ~backslash) | x;
    if (special & kHighs) break;
  }
  while (i < text.size() && is_plain(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

Status append_json_string(std::string& out, std::string_view text) {
  out += '"';
  bool checked = false;  // whether the text was found to be valid UTF-8
  size_t plain = 0;      // start of the run of bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    i += json_plain_length(text.substr(i));
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Most texts are ASCII; the others are checked whole, once.
      if (!checked) {
        if (std::optional<Utf8Error> error = find_utf8_error(text))
          return fail(describe_invalid_utf8(text, *error));
        checked = true;
      }
      continue;
    }
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char digits[] = "0123456789abcdef";
        out += "\\u00";
        out += digits[c >> 4];
        out += digits[c & 0xF];
      }
    }
  }
  out.append(text.substr(plain));
  out += '"';
  return {};
}

Status JsonWriter::key(std::string_view name) {
  start_element();
  Status written = append_json_string(out_, name);
  after_key();
  return written;
}

Status JsonWriter::string(std::string_view text) {
  start_element();
  return append_json_string(out_, text);
}

void JsonWriter::number(uint64_t value) {
  start_element();
  char digits[20];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, end);
}

void JsonWriter::escaped_key(std::string_view quoted) {
  start_element();
  out_ += quoted;
  after_key();
}

void JsonWriter::escaped_string(std::string_view quoted) {
  start_element();
  out_ += quoted;
}

void JsonWriter::open(char bracket) {
  start_element();
  out_ += bracket;
  has_elements_.push_back(0);
}

void JsonWriter::close(char bracket) {
  bool had_elements = has_elements_.back();
  has_elements_.pop_back();
  if (had_elements && pretty_) {
    out_ += '\n';
    out_.append(2 * has_elements_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::start_element() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_elements_.empty()) return;
  if (has_elements_.back()) out_ += ',';
  has_elements_.back() = 1;
  if (pretty_) {
    out_ += '\n';
    out_.append(2 * has_elements_.size(), ' ');
  }
}

void JsonWriter::after_key() {
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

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
