/*
 * Builds ICU character sets for regular-expression classes: Perl shorthands, ASCII classes, and
 * Unicode properties given as a name or as property=value. unicode_property splits the text and
 * passes it to named_set or property_value, which normalize names with loose_name before the ICU
 * lookup. CaseFolding builds the groups of characters that share a simple case folding, so that
 * close can add every case variant of a set's members.
 */
#include "base/regex/char_sets.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace vorkel {
namespace {

// Each pair is an inclusive range, so {'0', '9'} adds ten characters.
icu::UnicodeSet ranges(std::initializer_list<std::pair<UChar32, UChar32>> list) {
  icu::UnicodeSet set;
  for (auto [first, last] : list) set.add(first, last);
  return set;
}

icu::UnicodeSet property_set(UProperty property, int32_t value) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyIntPropertyValue(property, value, status);
  // An ICU failure gives an empty set rather than an error, so the lookup matches nothing.
  return U_SUCCESS(status) ? set : icu::UnicodeSet();
}

// Marks, decimal digits and connector punctuation, which together with Alphabetic and Join_Control
// make up a Unicode word character.
constexpr uint32_t kWordCategories = U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;

// Loose matching of names: no case, spaces, `_` or `-`, and no leading "is" ("isc" stays,
// since "c" would be a category).
std::string loose_name(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Tab through carriage return are dropped along with spaces, so "Is_Greek" becomes "isgreek"
    // and then "greek".
    if (c == ' ' || c == '_' || c == '-' || (c >= '\t' && c <= '\r')) continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (out.starts_with("is") && out != "isc") out.erase(0, 2);
  return out;
}

// Properties ICU knows that are no Unicode character properties of their own: ICU's
// normalization and POSIX helpers, and the emoji properties of strings.
bool icu_only(UProperty property) {
  return property == UCHAR_CASE_SENSITIVE ||
         (property >= UCHAR_NFD_INERT && property <= UCHAR_SEGMENT_STARTER) ||
         (property >= UCHAR_POSIX_ALNUM && property <= UCHAR_POSIX_XDIGIT) ||
         (property >= UCHAR_BASIC_EMOJI && property <= UCHAR_RGI_EMOJI);
}

std::optional<icu::UnicodeSet> special_set(const std::string& name) {
  if (name == "any") return ranges({{0, 0x10FFFF}});
  if (name == "ascii") return ranges({{0, 0x7F}});
  // Assigned means everything outside Cn, the unassigned code points.
  if (name == "assigned") return property_set(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK).complement();
  return std::nullopt;
}

std::optional<icu::UnicodeSet> category(const std::string& name) {
  if (std::optional<icu::UnicodeSet> special = special_set(name)) return special;
  // ICU matches value names loosely, so the lowered "lu" still finds Lu, and a group such as "l"
  // gives a mask of several categories.
  int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, name.c_str());
  if (mask == UCHAR_INVALID_CODE) return std::nullopt;
  return property_set(UCHAR_GENERAL_CATEGORY_MASK, mask);
}

// ICU also knows ISO 15924 codes that Unicode gives no characters; those are not found.
std::optional<icu::UnicodeSet> script(const std::string& name, UProperty property) {
  int32_t value = u_getPropertyValueEnum(UCHAR_SCRIPT, name.c_str());
  if (value == UCHAR_INVALID_CODE) return std::nullopt;
  icu::UnicodeSet set = property_set(property, value);
  // A script is found only when its Script_Extensions set has members, but the set returned is the
  // one for the property that was asked for.
  if (property_set(UCHAR_SCRIPT_EXTENSIONS, value).isEmpty()) return std::nullopt;
  return set;
}

// A name alone: a binary property first, then a general category, then a script. "cf",
// "sc" and "lc" are the categories Format, Currency_Symbol and Cased_Letter, not the
// properties of those short names.
Result<icu::UnicodeSet> named_set(std::string_view text) {
  std::string name = loose_name(text);
  if (name != "cf" && name != "sc" && name != "lc") {
    UProperty property = u_getPropertyEnum(name.c_str());
    // Only a binary property stands alone: an unknown name gives UCHAR_INVALID_CODE, which is
    // below the binary range, and names such as "script" fall through to the next lookups.
    if (property >= UCHAR_BINARY_START && property < UCHAR_BINARY_LIMIT && !icu_only(property))
      return property_set(property, 1);
  }
  if (std::optional<icu::UnicodeSet> set = category(name)) return *set;
  if (std::optional<icu::UnicodeSet> set = script(name, UCHAR_SCRIPT)) return *set;
  return fail("Unicode property not found");
}

Result<icu::UnicodeSet> property_value(std::string_view property_text, std::string_view value_text) {
  std::string value = loose_name(value_text);
  std::optional<icu::UnicodeSet> set;
  // The property name is normalized like the value, so "Script" and "sc" both reach UCHAR_SCRIPT.
  switch (u_getPropertyEnum(loose_name(property_text).c_str())) {
    case UCHAR_GENERAL_CATEGORY:
    case UCHAR_GENERAL_CATEGORY_MASK:
      set = category(value);
      break;
    case UCHAR_SCRIPT:
      set = script(value, UCHAR_SCRIPT);
      break;
    case UCHAR_SCRIPT_EXTENSIONS:
      set = script(value, UCHAR_SCRIPT_EXTENSIONS);
      break;
    case UCHAR_AGE: {
      // "V6_0" or "6.0": the characters assigned up to that version.
      std::string version;
      // This reads the raw text because loose_name would drop the underscore; "V6_0" becomes
      // "6.0".
      for (char c : value_text) {
        if (c == 'V' || c == 'v' || c == ' ') continue;
        version += c == '_' ? '.' : c;
      }
      UErrorCode status = U_ZERO_ERROR;
      icu::UnicodeSet age;
      age.applyPropertyAlias(icu::UnicodeString("Age"), icu::UnicodeString::fromUTF8(version), status);
      if (U_SUCCESS(status) && !version.empty()) set = age;
      break;
    }
    case UCHAR_GRAPHEME_CLUSTER_BREAK:
    case UCHAR_WORD_BREAK:
    case UCHAR_SENTENCE_BREAK: {
      // The property is looked up again because the case label tells only which of the three it
      // is.
      UProperty property = u_getPropertyEnum(loose_name(property_text).c_str());
      int32_t code = u_getPropertyValueEnum(property, value.c_str());
      if (code != UCHAR_INVALID_CODE) set = property_set(property, code);
      break;
    }
    default:
      // Other properties fail even with a value: "alpha=yes" reaches this point as
      // UCHAR_ALPHABETIC.
      return fail("Unicode property not found");
  }
  if (!set) return fail("Unicode property value not found");
  return *set;
}

}  // namespace

icu::UnicodeSet perl_class(PerlClass which, bool unicode) {
  switch (which) {
    case PerlClass::Digit:
      return unicode ? property_set(UCHAR_GENERAL_CATEGORY_MASK, U_GC_ND_MASK) : ranges({{'0', '9'}});
    case PerlClass::Space:
      return unicode ? property_set(UCHAR_WHITE_SPACE, 1) : ranges({{'\t', '\r'}, {' ', ' '}});
    case PerlClass::Word: {
      if (!unicode) return ranges({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
      icu::UnicodeSet set = property_set(UCHAR_ALPHABETIC, 1);
      set.addAll(property_set(UCHAR_GENERAL_CATEGORY_MASK, kWordCategories));
      set.addAll(property_set(UCHAR_JOIN_CONTROL, 1));
      return set;
    }
  }
  return {};
}

bool is_word_character(char32_t c) {
  UChar32 u = static_cast<UChar32>(c);
  // This tests the same three parts as PerlClass::Word for one character, without building a set.
  return (U_GET_GC_MASK(u) & kWordCategories) != 0 || u_hasBinaryProperty(u, UCHAR_ALPHABETIC) ||
         u_hasBinaryProperty(u, UCHAR_JOIN_CONTROL);
}

std::optional<icu::UnicodeSet> ascii_class(std::string_view name) {
  using namespace std::string_view_literals;
  // The sv literals keep their NUL bytes, which a plain char pointer would stop at.
  static constexpr std::pair<std::string_view, std::string_view> kClasses[] = {
      // Each class as pairs of first and last characters.
      {"alnum", "09AZaz"}, {"alpha", "AZaz"}, {"ascii", "\x00\x7f"sv}, {"blank", "\t\t  "},
      {"cntrl", "\x00\x1f\x7f\x7f"sv}, {"digit", "09"}, {"graph", "!~"}, {"lower", "az"},
      {"print", " ~"}, {"punct", "!/:@[`{~"}, {"space", "\t\r  "}, {"upper", "AZ"},
      {"word", "09AZ__az"}, {"xdigit", "09AFaf"},
  };
  for (auto [known, pairs] : kClasses) {
    if (known != name) continue;
    icu::UnicodeSet set;
    // Reads two bytes at a time as an inclusive range, so "09AZaz" gives 0-9, A-Z and a-z; the
    // cast keeps each byte non-negative.
    for (size_t k = 0; k + 1 < pairs.size(); k += 2) set.add(static_cast<unsigned char>(pairs[k]), static_cast<unsigned char>(pairs[k + 1]));
    return set;
  }
  return std::nullopt;
}

Result<icu::UnicodeSet> unicode_property(std::string_view text) {
  // "!=" is searched first so that its '=' is not taken as a plain split, and it marks the set to
  // be complemented.
  size_t split = text.find("!=");
  bool complement = split != std::string_view::npos;
  size_t value_at = split + 2;
  if (!complement) {
    split = text.find_first_of("=:");
    value_at = split + 1;
  }
  // Without a separator the text is a bare name such as "Greek"; "sc=Greek" goes to property_value
  // as "sc" and "Greek".
  Result<icu::UnicodeSet> set = split == std::string_view::npos
                                    ? named_set(text)
                                    : property_value(text.substr(0, split), text.substr(value_at));
  // Errors pass through unchanged, while "sc!=Greek" becomes every code point outside Greek.
  if (set.ok() && complement) set->complement();
  return set;
}

CaseFolding::CaseFolding() {
  // Keyed by folding target, so each group is built once and in code point order.
  std::map<UChar32, std::vector<UChar32>> by_folding;
  // Where simple case folding changes a character: where full folding does, and among the
  // cased characters the few whose canonical decomposition folds alike, such as U+1FBE.
  icu::UnicodeSet changing = property_set(UCHAR_CHANGES_WHEN_CASEFOLDED, 1);
  changing.addAll(property_set(UCHAR_CASED, 1));
  for (int32_t r = 0; r < changing.getRangeCount(); ++r) {
    for (UChar32 c = changing.getRangeStart(r); c <= changing.getRangeEnd(r); ++c) {
      UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      // Only characters that change are members: 'K' and U+212A both fold to 'k', giving the orbit
      // K, U+212A, k once the target is added below.
      if (folded != c) by_folding[folded].push_back(c);
    }
  }
  for (auto& [folded, members] : by_folding) {
    members.push_back(folded);
    orbits_.push_back(std::move(members));
  }
}

void CaseFolding::close(icu::UnicodeSet& set) const {
  // Matching orbits are collected before any is added, so only the set as passed in decides which
  // orbits join.
  std::vector<const std::vector<UChar32>*> joining;
  for (const std::vector<UChar32>& orbit : orbits_) {
    if (std::any_of(orbit.begin(), orbit.end(), [&](UChar32 c) { return set.contains(c); }))
      joining.push_back(&orbit);
  }
  for (const std::vector<UChar32>* orbit : joining)
    for (UChar32 c : *orbit) set.add(c);
}

void close_over_ascii_case(icu::UnicodeSet& set) {
  for (UChar32 lower = 'a'; lower <= 'z'; ++lower) {
    UChar32 upper = lower - 'a' + 'A';
    // Either case of a letter brings in both, and characters other than A-Z and a-z are left as
    // they are.
    if (set.contains(lower) || set.contains(upper)) set.add(lower).add(upper);
  }
}

}  // namespace vorkel
