/*
 * Reads JSON text in a single pass and reports each token to a JsonEvents handler, with no tree
 * built. Scanner::run is a loop whose Next state says whether a value, a member name, or what
 * follows a value comes next. Open containers are kept on the open_ stack rather than the call
 * stack, so nesting depth costs no recursion. Strings come out as views either into the input or
 * into the shared unescaped_ buffer, and numbers are sorted into Unsigned or Other. The first
 * syntax error or handler refusal ends the scan with a Status that names the byte offset.
 */
#include "base/json_scan.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/json_text.h"
#include "base/text.h"

namespace vorkel {
namespace {

// This compares bytes directly and does not depend on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any byte that is not a hex digit, upper or lower case. code_unit uses that value
// to reject the escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point into one to four UTF-8 bytes. For example, 0xE9 gives
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Whether a number that is not an unsigned integer is finite as a double, as nlohmann finds
// it: strtod, with the locale's decimal point in place of the dot.
bool finite_as_double(std::string_view token) {
  // The token is a view that may not be NUL-terminated, and strtod needs a C string, so it is
  // copied here. The copy also lets the dots be replaced.
  std::string text(token);
  const char* point = std::localeconv()->decimal_point;
  if (point && *point && *point != '.') {
    for (char& c : text)
      if (c == '.') c = *point;
  }
  // Only grammar-checked tokens reach this point, so strtod reads the whole token and the end
  // pointer is not needed. "1e400" overflows to infinity and is refused, while "1e-400" gives a
  // finite value and passes.
  return std::isfinite(std::strtod(text.c_str(), nullptr));
}

// Holds one scan's cursor and stack. A new Scanner is built for each scan_json call.
class Scanner {
 public:
  Scanner(std::string_view text, JsonEvents& events)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), events_(events) {}

  Status run();

 private:
  // Value: a value must come next. Key: a member name must come next. AfterValue: a comma, a
  // closing bracket, or the end of the text must come next.
  enum class Next { Value, Key, AfterValue };

  // Offsets are counted from the start of the text. For example, an error found at p_ = begin_ + 7
  // reads "... at byte 7".
  Status error(const char* what) const {
    return fail(std::string(what) + " at byte " + std::to_string(p_ - begin_));
  }
  Status stopped() const { return fail("stopped at byte " + std::to_string(p_ - begin_)); }

  // Only these four bytes count as white space. Form feed, vertical tab, and NUL are not skipped,
  // so they fail as unexpected text.
  void skip_white_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool at(char c) const { return p_ < end_ && *p_ == c; }

  Status value(Next& next);
  Status scan_string(std::string_view& text);
  Status scan_escape();
  Status scan_number(JsonNumber& kind, uint64_t& value);

  const char* begin_;
  const char* p_;
  const char* end_;
  JsonEvents& events_;
  // Only non-empty containers are pushed, because value() closes "{}" and "[]" at once. When the
  // stack is empty after a value, the whole text has been read.
  std::vector<char> open_;  // '{' or '[' per open container, outermost first
  // Reused by every string that has escapes. A view into it is valid only until the next string is
  // scanned, which is why handlers may use texts only during the call.
  std::string unescaped_;   // a string with escapes, once decoded
};

// Loops until the top-level value has been read and only white space follows it, or until an error
// or a handler returns false.
Status Scanner::run() {
  Next next = Next::Value;
  for (;;) {
    skip_white_space();
    if (next == Next::Value) {
      Status status = value(next);
      if (!status.ok()) return status;
      continue;
    }
    if (next == Next::Key) {
      if (!at('"')) return error("expected a member name");
      std::string_view name;
      Status status = scan_string(name);
      if (!status.ok()) return status;
      // The name is scanned into a view that dies at the next string, so it is handed to the
      // handler before the colon is read.
      if (!events_.key(name)) return stopped();
      skip_white_space();
      if (!at(':')) return error("expected ':'");
      ++p_;
      next = Next::Value;
      continue;
    }
    // After a value: the end of the text, or what its container takes next.
    if (open_.empty()) {
      // White space after the value has already been skipped at the top of the loop, so anything
      // left here is extra. For example, the "{}" in "{\"a\": 1}{}" fails here.
      if (p_ != end_) return error("unexpected text after the value");
      return {};
    }
    char container = open_.back();
    if (at(',')) {
      ++p_;
      // After a comma, an object needs a member name. So "{\"a\":1,}" fails with "expected a
      // member name", and "[1,]" reaches value() with ']', which fails as an unexpected character.
      next = container == '{' ? Next::Key : Next::Value;
    } else if (at(container == '{' ? '}' : ']')) {
      ++p_;
      open_.pop_back();
      // The stack is popped before the handler is called, so a false return stops the scan with p_
      // already past the bracket.
      if (!(container == '{' ? events_.end_object() : events_.end_array())) return stopped();
    } else {
      return error(container == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
    }
  }
}

// Reads one value, or only the opening bracket of a non-empty container, whose contents run() then
// reads.
Status Scanner::value(Next& next) {
  if (p_ == end_) return error("unexpected end of text");
  // Set first so that each scalar, and each container closed at once, returns with AfterValue.
  // Only a non-empty container below overwrites it.
  next = Next::AfterValue;
  switch (*p_) {
    case '{':
    case '[': {
      char bracket = *p_++;
      bool object = bracket == '{';
      if (!(object ? events_.begin_object() : events_.begin_array())) return stopped();
      skip_white_space();
      // An empty container is opened and closed in one step and never goes on open_.
      if (at(object ? '}' : ']')) {
        ++p_;
        if (!(object ? events_.end_object() : events_.end_array())) return stopped();
        return {};
      }
      open_.push_back(bracket);
      next = object ? Next::Key : Next::Value;
      return {};
    }
    case '"': {
      std::string_view text;
      Status status = scan_string(text);
      if (!status.ok()) return status;
      if (!events_.string(text)) return stopped();
      return {};
    }
    case 't':
    case 'f':
    case 'n': {
      const std::string_view words[] = {"true", "false", "null"};
      for (std::string_view word : words) {
        // A prefix match, so "truex" consumes "true" and then fails at 'x' as text after the
        // value. "tru" matches no word and fails here.
        if (std::string_view(p_, end_ - p_).starts_with(word)) {
          p_ += word.size();
          bool go_on = word == "null" ? events_.null() : events_.boolean(word == "true");
          return go_on ? Status() : stopped();
        }
      }
      return error("invalid literal");
    }
    default: {
      // A leading '+' or '.' fails here, as do the words Infinity and NaN.
      if (*p_ != '-' && !is_digit(*p_)) return error("unexpected character");
      JsonNumber kind;
      uint64_t number = 0;
      Status status = scan_number(kind, number);
      if (!status.ok()) return status;
      if (!events_.number(kind, number)) return stopped();
      return {};
    }
  }
}

// The common string, with no escape, is handed on as it stands in the text.
Status Scanner::scan_string(std::string_view& text) {
  // Skips the opening quote. start marks the first content byte, and raw offsets are measured from
  // it.
  const char* start = ++p_;
  bool ascii = true;
  bool escaped = false;
  size_t copied = 0;  // of the raw text, into unescaped_
  for (;;) {
    // Jumps over the run of bytes that need no check, so only quotes, backslashes, controls, and
    // non-ASCII bytes are looked at one at a time.
    p_ += json_plain_length(std::string_view(p_, end_ - p_));
    if (p_ == end_) return error("unterminated string");
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') break;
    if (c < 0x20) return error("control character in string");
    if (c >= 0x80) ascii = false;
    if (c != '\\') {
      ++p_;
      continue;
    }
    // The buffer is cleared only at the first escape of each string, so it does not keep text left
    // over from an earlier string.
    if (!escaped) unescaped_.clear();
    escaped = true;
    // Copies the raw bytes between the previous escape and this backslash before decoding the
    // escape.
    unescaped_.append(start + copied, p_);
    Status status = scan_escape();
    if (!status.ok()) return status;
    // The next raw run begins right after the escape that was just decoded.
    copied = p_ - start;
  }
  std::string_view raw(start, p_ - start);
  // Escapes are ASCII, so the raw text is valid UTF-8 exactly when what it stands for is.
  if (!ascii && !is_valid_utf8(raw)) return error("invalid UTF-8 in string");
  ++p_;
  if (!escaped) {
    text = raw;
  } else {
    // Adds the raw tail after the last escape, up to the closing quote.
    unescaped_.append(start + copied, raw.data() + raw.size());
    text = unescaped_;
  }
  return {};
}

Status Scanner::scan_escape() {
  // On entry p_ is at the backslash. Each case consumes the escape letter, so p_ ends just past
  // the escape.
  ++p_;  // the backslash
  if (p_ == end_) return error("unterminated string");
  char c = *p_++;
  switch (c) {
    case '"': unescaped_ += '"'; return {};
    case '\\': unescaped_ += '\\'; return {};
    case '/': unescaped_ += '/'; return {};
    case 'b': unescaped_ += '\b'; return {};
    case 'f': unescaped_ += '\f'; return {};
    case 'n': unescaped_ += '\n'; return {};
    case 'r': unescaped_ += '\r'; return {};
    case 't': unescaped_ += '\t'; return {};
    case 'u': break;
    default: return error("invalid escape");
  }
  // Reads exactly four hex digits into unit. It fails if fewer than four bytes remain or if any
  // digit is not hex.
  auto code_unit = [&](char32_t& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hex_value(*p_++);
      if (digit < 0) return false;
      unit = unit << 4 | static_cast<char32_t>(digit);
    }
    return true;
  };
  char32_t unit;
  if (!code_unit(unit)) return error("invalid \\u escape");
  if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone low surrogate");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    char32_t low;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return error("lone high surrogate");
    p_ += 2;
    if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return error("lone high surrogate");
    // Combines the pair into one code point. For example, 0xD83D and 0xDE00 give 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600.
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(unescaped_, unit);
  return {};
}

Status Scanner::scan_number(JsonNumber& kind, uint64_t& value) {
  const char* start = p_;
  bool negative = at('-');
  if (negative) ++p_;
  // A leading zero stands alone. In "01" the number ends after the 0, and the 1 then fails as text
  // after the value.
  if (at('0')) {
    ++p_;
  } else if (p_ < end_ && is_digit(*p_)) {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  } else {
    return error("invalid number");
  }
  bool integer = true;
  if (at('.')) {
    ++p_;
    // A digit must follow the point, so "1." and "1.e5" fail.
    if (p_ == end_ || !is_digit(*p_)) return error("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    integer = false;
  }
  if (at('e') || at('E')) {
    ++p_;
    if (at('+') || at('-')) ++p_;
    if (p_ == end_ || !is_digit(*p_)) return error("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    integer = false;
  }
  kind = JsonNumber::Other;
  if (integer && !negative) {
    // from_chars fails on overflow. For example, "18446744073709551616" does not fit in 64 bits
    // and falls through to the double check as Other.
    auto [end, failed] = std::from_chars(start, p_, value);
    if (failed == std::errc()) {
      kind = JsonNumber::Unsigned;
      return {};
    }
  } else if (integer) {
    int64_t signed_value;
    auto [end, failed] = std::from_chars(start, p_, signed_value);
    // A negative integer that fits in int64 is reported as Other with no value.
    // "-9223372036854775809" does not fit and goes on to the double check.
    if (failed == std::errc()) return {};
  }
  // A fraction, an exponent or an integer too wide: nlohmann reads it as a double.
  if (!finite_as_double(std::string_view(start, p_ - start))) return error("number out of range");
  return {};
}

}  // namespace

// Each call builds a fresh Scanner, so no stack or buffer state carries over between texts.
Status scan_json(std::string_view text, JsonEvents& events) {
  return Scanner(text, events).run();
}

}  // namespace vorkel
