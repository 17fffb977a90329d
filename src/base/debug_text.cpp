#include "base/debug_text.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "base/text.h"

namespace vorkel {
namespace {

bool needs_unicode_escape(UChar32 c) {
  if (c == 0x20) return false;
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:          // Cc
    case U_FORMAT_CHAR:           // Cf
    case U_SURROGATE:             // Cs
    case U_PRIVATE_USE_CHAR:      // Co
    case U_UNASSIGNED:            // Cn
    case U_LINE_SEPARATOR:        // Zl
    case U_PARAGRAPH_SEPARATOR:   // Zp
    case U_SPACE_SEPARATOR:       // Zs
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quoted_debug(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    CodePoint read = next_code_point(text, i);
    std::string_view raw = text.substr(i, read.length);
    i += read.length;
    char32_t c = read.value;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (needs_unicode_escape(static_cast<UChar32>(c))) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    } else if (!read.valid) {
      out += "\xEF\xBF\xBD";
    } else {
      // A valid printable code point is copied as its original bytes rather than re-encoded.
      out += raw;
    }
  }
  out += '"';
  return out;
}

}  // namespace vorkel
