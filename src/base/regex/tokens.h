#pragma once

// A reader of the pattern syntax RE2 takes (what translate_regex produces), for the passes
// that need a pattern's shape beside RE2: the bound on its parse-tree size and the rewrite
// for Unicode word boundaries. It never fails: text that RE2 would refuse still reads as some
// token, since RE2 alone judges validity.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// The flags of `(?flags)` and `(?flags:...)`.
enum RegexFlag : uint8_t {
  kFoldCase = 1,   // i
  kMultiLine = 2,  // m
  kDotNewline = 4, // s
  kUngreedy = 8,   // U
};

struct RegexToken {
  enum class Kind : uint8_t {
    Literal,    // one character: `code_point`
    Class,      // one character of a set: `.`, `[...]`, `\pL`, `\P{Greek}`, `\d`, ...
    Assertion,  // `assertion`
    Open,       // `(`, `(?:`, `(?flags:`, `(?P<name>`
    Flags,      // `(?flags)`: changes the flags up to the end of the enclosing group
    Close,      // `)`
    Bar,        // `|`
    Repeat,     // `*`, `+`, `?`, `{n}`, `{n,}`, `{n,m}`, each maybe followed by a lazy `?`
  };
  enum class Assertion : uint8_t { LineStart, LineEnd, TextStart, TextEnd, WordBoundary, NotWordBoundary };

  Kind kind = Kind::Literal;
  std::string_view text;  // the token's own text in the pattern
  char32_t code_point = 0;
  Assertion assertion = Assertion::TextStart;
  bool capture = false;          // Open
  uint8_t flags_on = 0;          // Open, Flags
  uint8_t flags_off = 0;         // Open, Flags
  int64_t min = 0, max = 0;      // Repeat; max -1 when unbounded
};

// The flags in force after an Open or Flags token, given those in force before it.
inline uint8_t apply_flags(uint8_t flags, const RegexToken& token) {
  return static_cast<uint8_t>((flags | token.flags_on) & ~token.flags_off);
}

class RegexTokenReader {
 public:
  explicit RegexTokenReader(std::string_view pattern) : s_(pattern) {}
  // Reads the next token; false at the end of the pattern.
  bool next(RegexToken& token);

 private:
  void read_escape(RegexToken& token);
  void read_group(RegexToken& token);
  void read_class(RegexToken& token);
  bool read_repeat(RegexToken& token);

  std::string_view s_;
  size_t i_ = 0;
  bool in_quote_ = false;  // inside \Q...\E
};

// One item of a bracket class, for rebuilding the class without some characters.
struct RegexClassItem {
  enum class Kind : uint8_t {
    Range,  // `first`..`last`, a single character when equal
    Set,    // a named set (`\pL`, `\P{Greek}`, `\d`, `[:alpha:]`, `[:^alpha:]`); `text`
  };
  Kind kind = Kind::Range;
  char32_t first = 0, last = 0;
  std::string_view text;
};

// The items of a bracket class `[...]` that RE2 accepted, in order, and whether it is negated.
struct RegexClass {
  bool negated = false;
  std::vector<RegexClassItem> items;
};
RegexClass read_regex_class(std::string_view text);

// A character written for RE2 as `\x{41}`, the same inside a class and out.
std::string regex_code_point(char32_t c);
// The class item for `first`..`last`: one character, or a range of two.
std::string regex_class_range(char32_t first, char32_t last);

// The same named set with its sense reversed: `\pL` <-> `\PL`, `\d` <-> `\D`,
// `[:alpha:]` <-> `[:^alpha:]`.
std::string complement_set_text(std::string_view text);

}  // namespace vorkel
