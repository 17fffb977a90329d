#pragma once

// The sets of characters the regex syntax names, all taken from ICU: the classes \d, \s and
// \w, Unicode properties by name, the ASCII classes of `[[:name:]]`, and the closure of a
// set under simple case folding. The translator computes every class as one such set and
// hands RE2 nothing but its ranges.

#include <unicode/uniset.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorkel {

enum class PerlClass : uint8_t { Digit, Space, Word };

// \d, \s or \w. Unicode-aware: Decimal_Number; White_Space; Alphabetic, Mark,
// Decimal_Number, Connector_Punctuation and Join_Control. Else ASCII: [0-9];
// [\t\n\v\f\r ]; [0-9A-Za-z_].
icu::UnicodeSet perl_class(PerlClass which, bool unicode);

// Whether `c` is a character of the Unicode-aware \w, the set word boundaries follow.
bool is_word_character(char32_t c);

// The ASCII class `[[:name:]]` names; nothing for a name that is none of them.
std::optional<icu::UnicodeSet> ascii_class(std::string_view name);

// The set of `\p{text}` (or `\pX` with the one letter as `text`): a general category, a
// script or a binary property by its short or long name, Any, ASCII or Assigned, or
// `property=value` (also `:` for `=`, `!=` for the complement) for the general category,
// script, script extensions, age and the break properties. Names match loosely: case,
// spaces, `_`, `-` and a leading "is" do not count. Fails with the error's description.
Result<icu::UnicodeSet> unicode_property(std::string_view text);

// Closes sets under simple case folding: each character joins the characters whose simple
// case folding is the same as its own. Built once for a pattern, from ICU's folding.
class CaseFolding {
 public:
  CaseFolding();
  void close(icu::UnicodeSet& set) const;

 private:
  // Each group of two or more characters that fold alike.
  std::vector<std::vector<UChar32>> orbits_;
};

// The ASCII letters of `set` joined by their other case, and nothing else: case folding
// when Unicode is off.
void close_over_ascii_case(icu::UnicodeSet& set);

}  // namespace vorkel
