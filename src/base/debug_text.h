#pragma once

#include <string>
#include <string_view>

namespace vorkel {

// The text in double quotes with `"`, `\`, TAB, CR, LF and NUL escaped by a backslash, and
// grapheme extenders and non-printable characters (Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs other
// than U+0020) written as \u{hex}. The text must be valid UTF-8; an invalid sequence is
// rendered as U+FFFD.
std::string quoted_debug(std::string_view text);

}  // namespace vorkel
