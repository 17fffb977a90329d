/*
 * Holds UTF-8 helpers for White_Space trimming, identifier tests, locating and describing decoding
 * errors, lossy decoding, path normalising and line splitting. Every character read goes through
 * next_code_point, so trimming, error finding and U+FFFD replacement all agree on where a
 * character or maximal invalid subpart ends.
 */
#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace vorkel {

// The ranges are ascending, so the scan stops at the first range that starts past `c`; for 0x41 it
// passes {0x09,0x0D} and {0x20,0x20}, then 0x41 < 0x85 gives false.
bool is_white_space(char32_t c) {
  for (auto [first, last] : kWhiteSpaceRanges) {
    if (c < first) return false;
    if (c <= last) return true;
  }
  return false;
}

namespace {

// The length of the White_Space character at `i`; 0 where there is none.
size_t white_space_at(std::string_view s, size_t i) {
  CodePoint c = next_code_point(s, i);
  return c.valid && is_white_space(c.value) ? c.length : 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = white_space_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    // The step back goes at most three bytes and never below `begin`; if the bytes found are not
    // one White_Space character ending exactly at `end`, trimming stops, so an invalid tail is
    // kept. For "x" followed by the three-byte U+3000, `start` lands three bytes back and `end`
    // moves there.
    while (start > begin && is_continuation_byte(text[start]) && end - start < 4)
      --start;
    size_t length = white_space_at(text, start);
    if (length == 0 || start + length != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  // A leading digit is the only extra rule beyond is_ascii_word.
  if (text[0] >= '0' && text[0] <= '9') return false;
  return is_ascii_word(text);
}

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time: most texts are mostly ASCII.
    uint64_t block;
    // The block is read only when eight bytes remain; memcpy avoids an unaligned load. The mask
    // keeps each byte's top bit, so zero means all eight are ASCII.
    if (bytes.size() - i >= sizeof block) {
      std::memcpy(&block, bytes.data() + i, sizeof block);
      if ((block & 0x8080808080808080) == 0) {
        i += sizeof block;
        continue;
      }
    }
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    CodePoint c = next_code_point(bytes, i);
    // A truncated read reports error_length 0, meaning incomplete at the end; otherwise it reports
    // the maximal subpart's length.
    if (!c.valid) return Utf8Error{i, c.truncated ? 0 : c.length};
    i += c.length;
  }
  return std::nullopt;
}

std::string describe_utf8_error(const Utf8Error& error) {
  if (error.error_length == 0)
    return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
  return "invalid utf-8 sequence of " + std::to_string(error.error_length) + " bytes from index " +
         std::to_string(error.valid_up_to);
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Each round appends the valid prefix and one U+FFFD, drops both, and searches the rest again;
  // an incomplete tail removes everything, which ends the loop.
  while (std::optional<Utf8Error> error = find_utf8_error(bytes)) {
    out.append(bytes.substr(0, error->valid_up_to));
    out += "\xEF\xBF\xBD";
    // An incomplete sequence at the end is one maximal subpart covering the rest.
    bytes.remove_prefix(error->error_length == 0 ? bytes.size()
                                                 : error->valid_up_to + error->error_length);
  }
  out.append(bytes);
  return out;
}

std::string normalize_path_text(std::string_view path) {
  // Backslashes are swapped after lossy decoding; the byte 0x5C never occurs inside a multi-byte
  // UTF-8 character, so no character is altered.
  std::string text = lossy_utf8(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::vector<std::string_view> source_lines(std::string_view source) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The loop ends when `start` reaches the size, so "a\r\nb\n" gives "a" and "b", "a\n\n" gives
  // "a" and "", and empty text gives no lines.
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(source.substr(start));
      break;
    }
    std::string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace vorkel
