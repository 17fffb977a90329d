#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace vorkel {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Decodes one well-formed UTF-8 character at `i`; returns its length, or 0 when the bytes
// there do not form a valid character. The maximal-subpart length of an invalid sequence is
// written to `bad_length` (0 when it runs off the end of the text).
size_t decode_one(std::string_view s, size_t i, char32_t& out, size_t& bad_length) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    bad_length = 1;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad_length = 0;  // incomplete at the end
      return 0;
    }
    uint8_t b = byte(i + k);
    uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      bad_length = k;
      return 0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  out = cp;
  return need + 1;
}

size_t decode_prefix_white(std::string_view s, size_t i, size_t& len) {
  char32_t c;
  size_t bad;
  len = decode_one(s, i, c, bad);
  return len != 0 && is_white_space(c);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  size_t len;
  while (begin < text.size() && decode_prefix_white(text, begin, len)) begin += len;
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && is_continuation_byte(text[start]) && end - start < 4)
      --start;
    if (!decode_prefix_white(text, start, len) || start + len != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(text[0])) return false;
  for (char c : text.substr(1))
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time: most texts are mostly ASCII.
    uint64_t block;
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
    char32_t c;
    size_t bad;
    size_t n = decode_one(bytes, i, c, bad);
    if (n == 0) return Utf8Error{i, bad};
    i += n;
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
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    size_t bad;
    size_t n = decode_one(bytes, i, c, bad);
    if (n != 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // An incomplete sequence at the end is one maximal subpart covering the rest.
      i = bad == 0 ? bytes.size() : i + bad;
    }
  }
  return out;
}

std::string normalize_path_text(std::string_view path) {
  std::string text = lossy_utf8(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::vector<std::string_view> source_lines(std::string_view source) {
  std::vector<std::string_view> lines;
  size_t start = 0;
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
