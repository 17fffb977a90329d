#pragma once

// Small text helpers shared by every subsystem: the Unicode White_Space set, identifier
// test and UTF-8 checks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// Removes White_Space characters from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);
// True when nothing but White_Space is left (the empty text is blank).
bool is_blank(std::string_view text);

// ASCII identifier: a letter or `_`, then letters, digits or `_`.
bool is_identifier(std::string_view text);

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

}  // namespace vorkel
