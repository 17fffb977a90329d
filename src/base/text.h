#pragma once

// Small text helpers shared by every subsystem: the Unicode White_Space set, identifier
// test, and UTF-8 read one character at a time and checked.

#include <string.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorkel {

// The Unicode White_Space set as ranges of code points, in order.
inline constexpr std::pair<char32_t, char32_t> kWhiteSpaceRanges[] = {
    {0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};
bool is_white_space(char32_t c);

// Removes White_Space characters from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);
// True when nothing but White_Space is left (the empty text is blank).
bool is_blank(std::string_view text);

// An ASCII word byte: a letter, a digit or `_`.
inline bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// A text of one or more ASCII word bytes.
inline bool is_ascii_word(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_word_byte(c)) return false;
  return true;
}

// ASCII identifier: a letter or `_`, then letters, digits or `_`.
bool is_identifier(std::string_view text);

// One character read from UTF-8 text, the one way every reader of text does it. ICU's decoder
// steps over bytes that are not UTF-8 one maximal subpart at a time (the longest run that
// begins a well-formed sequence, or else a single byte), the unit that lossy decoding replaces
// with one U+FFFD.
struct CodePoint {
  char32_t value = 0;  // U+FFFD where the bytes are not UTF-8
  size_t length = 0;   // the bytes read: the character's, or the maximal subpart's
  bool valid = false;
  // Not valid only because the text ends inside the character.
  bool truncated = false;
};

// The character that begins at byte `at` of `text`; `at` is inside the text.
inline CodePoint next_code_point(std::string_view text, size_t at) {
  size_t next = at;
  UChar32 c;
  U8_NEXT(text.data(), next, text.size(), c);
  if (c >= 0) return {static_cast<char32_t>(c), next - at, true, false};
  // A maximal subpart that a lead byte begins is the start of a character; reaching the end
  // with it means the text stopped inside that character.
  bool truncated = next == text.size() && U8_IS_LEAD(static_cast<uint8_t>(text[at]));
  return {0xFFFD, next - at, false, truncated};
}

// Where UTF-8 decoding fails: `valid_up_to` bytes are fine, then either an invalid
// sequence of `error_length` bytes, or (error_length 0) an incomplete sequence at the end.
struct Utf8Error {
  size_t valid_up_to = 0;
  size_t error_length = 0;
};
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes); }
// "invalid utf-8 sequence of {} bytes from index {}" or
// "incomplete utf-8 byte sequence from index {}".
std::string describe_utf8_error(const Utf8Error& error);

// Whether `c` is a UTF-8 continuation byte (10xxxxxx), one that never starts a character.
inline bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Lossy decoding: each maximal invalid subpart becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path (raw bytes) as text for matching and cache keys: lossy UTF-8, then every
// backslash turned into a slash.
std::string normalize_path_text(std::string_view path);

// The text cut at every line feed; a CR just before a LF belongs to neither line, and a LF
// at the very end starts no further line. For a Python source, line k is tree row k.
std::vector<std::string_view> source_lines(std::string_view source);

// Calls `visit` with the offset of each place where `needle` (not empty) begins in `text`,
// in order, overlapping places included. memmem finds them far faster than a look at every
// byte.
template <typename Visit>
void for_each_occurrence(std::string_view text, std::string_view needle, Visit&& visit) {
  for (size_t at = 0; at + needle.size() <= text.size();) {
    const void* hit = memmem(text.data() + at, text.size() - at, needle.data(), needle.size());
    if (!hit) return;
    size_t found = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    visit(found);
    at = found + 1;
  }
}

}  // namespace vorkel
