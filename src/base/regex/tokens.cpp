/*
 * Splits a pattern in the syntax RE2 takes into tokens one at a time, reads bracket classes item
 * by item, and writes code points back in RE2's \x{...} form. RegexTokenReader::next dispatches on
 * the first byte to read_escape, read_class, read_group or read_repeat. Each of these advances the
 * shared index i_ past its token and sets the token's kind, and next then records the token's text
 * as the bytes stepped over. CharReader borrows that same index by reference, so reading a
 * character through it moves the reader forward too. The class helpers work on a class's whole
 * text, from [ to its closing ].
 */
#include "base/regex/tokens.h"

#include <cstdio>
#include <string>

#include "base/text.h"

namespace vorkel {
namespace {

// -1 for any byte that is no hex digit; every caller tests for it before using the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters an escape names directly, as in `\n`; 0 for none.
char32_t control_escape(char c) {
  // 0 doubles as "no escape", which works because none of these letters stands for NUL; escaped()
  // uses the result directly as an if condition.
  switch (c) {
    case 'a': return 0x07;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    default: return 0;
  }
}

// The letters of \d, \s, \w and their negations, which read as a whole class rather than one
// character.
bool is_perl_class(char c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

// Reads characters and escapes that stand for one character, from `i` on.
class CharReader {
 public:
  // Keeps a reference to the caller's index, so every read advances it in place; the reader must
  // not outlive that index.
  CharReader(std::string_view s, size_t& i) : s_(s), i_(i) {}

  // Bytes that are not UTF-8 read as U+FFFD, as RE2 would refuse them anyway.
  char32_t plain() {
    // next_code_point reports the decoded value and its byte length, and the index moves by that
    // length.
    CodePoint c = next_code_point(s_, i_);
    i_ += c.length;
    return c.value;
  }

  // After the backslash: `\x{...}`, `\xHH`, octal, `\n` and the like, or an escaped character.
  char32_t escaped() {
    // A backslash at the very end stands for itself and consumes nothing more.
    if (i_ >= s_.size()) return '\\';
    char c = s_[i_];
    if (c == 'x') {
      ++i_;
      char32_t value = 0;
      if (i_ < s_.size() && s_[i_] == '{') {
        ++i_;
        while (i_ < s_.size() && s_[i_] != '}') {
          // Non-hex bytes inside the braces are skipped. Digits shift in only while the value is
          // at most 0x10FFFF, so a long run stops growing one step past that range instead of
          // overflowing. \x{41} gives 0x41.
          if (hex_value(s_[i_]) >= 0 && value <= 0x10FFFF) value = value * 16 + hex_value(s_[i_]);
          ++i_;
        }
        // The closing brace is consumed only if present; without it the index stays at the end of
        // the text.
        if (i_ < s_.size()) ++i_;
        return value;
      }
      // Without braces at most two hex digits are taken: \x414 reads as 0x41 and leaves 4 for the
      // next token, and \x with no digit gives 0.
      for (int k = 0; k < 2 && i_ < s_.size() && hex_value(s_[i_]) >= 0; ++k)
        value = value * 16 + hex_value(s_[i_++]);
      return value;
    }
    if (c >= '0' && c <= '7') {
      char32_t value = 0;
      // Up to three octal digits: \101 is 64 + 0 + 1 = 65, and \0 is NUL.
      for (int k = 0; k < 3 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
        value = value * 8 + (s_[i_++] - '0');
      return value;
    }
    if (char32_t control = control_escape(c)) {
      ++i_;
      return control;
    }
    // Any other escaped character stands for itself, so \. is a dot.
    return plain();
  }

  // After the backslash of `\p` or `\P`: skips the name.
  void skip_property_name() {
    // The caller leaves i_ on the p. A braced name runs to the first }, or to the end of the text
    // if there is none; an unbraced name is one character, as in \pL.
    ++i_;  // p or P
    if (i_ < s_.size() && s_[i_] == '{') {
      size_t close = s_.find('}', i_);
      i_ = close == std::string_view::npos ? s_.size() : close + 1;
    } else if (i_ < s_.size()) {
      plain();
    }
  }

 private:
  std::string_view s_;
  size_t& i_;
};

}  // namespace

bool RegexTokenReader::next(RegexToken& token) {
  // Resetting first means any kind not set below stays Literal.
  token = RegexToken{};
  // The loop repeats only after \Q or \E, which produce no token of their own.
  for (;;) {
    if (i_ >= s_.size()) return false;
    size_t start = i_;
    if (in_quote_) {
      // Inside \Q...\E every character, backslashes and brackets included, is a literal until \E.
      if (s_.substr(i_, 2) == "\\E") {
        in_quote_ = false;
        i_ += 2;
        continue;
      }
      token.code_point = CharReader(s_, i_).plain();
    } else {
      char c = s_[i_];
      switch (c) {
        case '\\':
          if (s_.substr(i_, 2) == "\\Q") {
            in_quote_ = true;
            i_ += 2;
            continue;
          }
          read_escape(token);
          break;
        case '[':
          read_class(token);
          break;
        case '(':
          read_group(token);
          break;
        case ')':
          token.kind = RegexToken::Kind::Close;
          ++i_;
          break;
        case '|':
          token.kind = RegexToken::Kind::Bar;
          ++i_;
          break;
        case '^':
        case '$':
          token.kind = RegexToken::Kind::Assertion;
          token.assertion = c == '^' ? RegexToken::Assertion::LineStart : RegexToken::Assertion::LineEnd;
          ++i_;
          break;
        case '.':
          token.kind = RegexToken::Kind::Class;
          ++i_;
          break;
        case '*':
        case '+':
        case '?':
          token.kind = RegexToken::Kind::Repeat;
          // * gives 0 and -1, + gives 1 and -1, ? gives 0 and 1; -1 marks no upper bound.
          token.min = c == '+' ? 1 : 0;
          token.max = c == '?' ? 1 : -1;
          ++i_;
          break;
        case '{':
          // A brace that starts no valid count, such as {x} or a trailing {, reads as a literal
          // brace.
          if (read_repeat(token)) break;
          token.code_point = '{';
          ++i_;
          break;
        default:
          token.code_point = CharReader(s_, i_).plain();
          break;
      }
      // A ? right after any repetition makes it lazy and joins the same token's text, so it is not
      // read as a repetition of its own.
      if (token.kind == RegexToken::Kind::Repeat && i_ < s_.size() && s_[i_] == '?') ++i_;
    }
    // The text spans every byte consumed since start, a lazy ? included.
    token.text = s_.substr(start, i_ - start);
    return true;
  }
}

void RegexTokenReader::read_escape(RegexToken& token) {
  // Skips the backslash; with nothing after it, the token is a literal backslash.
  ++i_;
  if (i_ >= s_.size()) {
    token.code_point = '\\';
    return;
  }
  char c = s_[i_];
  auto assertion = [&](RegexToken::Assertion which) {
    token.kind = RegexToken::Kind::Assertion;
    token.assertion = which;
    ++i_;
  };
  switch (c) {
    case 'A': return assertion(RegexToken::Assertion::TextStart);
    case 'z': return assertion(RegexToken::Assertion::TextEnd);
    case 'b': return assertion(RegexToken::Assertion::WordBoundary);
    case 'B': return assertion(RegexToken::Assertion::NotWordBoundary);
    case 'p':
    case 'P':
      // A property reads as a Class; its name is skipped, not resolved.
      token.kind = RegexToken::Kind::Class;
      CharReader(s_, i_).skip_property_name();
      return;
    default:
      break;
  }
  if (is_perl_class(c)) {
    token.kind = RegexToken::Kind::Class;
    ++i_;
    return;
  }
  // Hex, octal, control and plain escapes all become a Literal with the value CharReader computes.
  token.code_point = CharReader(s_, i_).escaped();
}

void RegexTokenReader::read_group(RegexToken& token) {
  token.kind = RegexToken::Kind::Open;
  ++i_;
  // A ( without ? captures.
  if (i_ >= s_.size() || s_[i_] != '?') {
    token.capture = true;
    return;
  }
  // A named group captures; its name is skipped up to the first >, or to the end of the text if
  // there is none.
  if (s_.substr(i_, 3) == "?P<") {
    token.capture = true;
    size_t close = s_.find('>', i_);
    i_ = close == std::string_view::npos ? s_.size() : close + 1;
    return;
  }
  size_t j = i_ + 1;
  bool off = false;
  uint8_t on_flags = 0, off_flags = 0;
  // Gathers i, m, s and U into one mask before a - and another after it: (?i-s:...) gives on
  // kFoldCase and off kDotNewline. The first other byte ends the scan.
  for (; j < s_.size(); ++j) {
    uint8_t flag = 0;
    switch (s_[j]) {
      case 'i': flag = kFoldCase; break;
      case 'm': flag = kMultiLine; break;
      case 's': flag = kDotNewline; break;
      case 'U': flag = kUngreedy; break;
      case '-': off = true; continue;
      default: break;
    }
    if (flag == 0) break;
    (off ? off_flags : on_flags) |= flag;
  }
  // Ending in ) makes a Flags token for the rest of the enclosing group; ending in : makes a
  // non-capturing Open whose flags hold inside it, and plain (?: has both masks empty.
  if (j < s_.size() && (s_[j] == ')' || s_[j] == ':')) {
    if (s_[j] == ')') token.kind = RegexToken::Kind::Flags;
    token.flags_on = on_flags;
    token.flags_off = off_flags;
    i_ = j + 1;
    return;
  }
  ++i_;  // an operator RE2 refuses; read as a plain group
}

void RegexTokenReader::read_class(RegexToken& token) {
  token.kind = RegexToken::Kind::Class;
  // Finds the closing ] without reading items. A ^ and then a ] right after [ belong to the class,
  // an escape skips two bytes so \] stays inside, and [:name:] is skipped whole so its ] does not
  // end the class.
  size_t j = i_ + 1;
  if (j < s_.size() && s_[j] == '^') ++j;
  if (j < s_.size() && s_[j] == ']') ++j;
  while (j < s_.size() && s_[j] != ']') {
    if (s_[j] == '\\') {
      j += 2;
    } else if (s_.substr(j, 2) == "[:") {
      size_t close = s_.find(":]", j + 2);
      j = close == std::string_view::npos ? j + 1 : close + 2;
    } else {
      ++j;
    }
  }
  // With no closing ], the token runs to the end of the text.
  i_ = j < s_.size() ? j + 1 : s_.size();
}

bool RegexTokenReader::read_repeat(RegexToken& token) {
  // Counts beyond this are refused by RE2 anyway; saturate rather than overflow.
  constexpr int64_t kCap = int64_t{1} << 40;
  // Reads a run of decimal digits; once the value reaches kCap it stops growing, but the digits
  // are still consumed. Returns whether any digit was read.
  auto digits = [&](size_t& j, int64_t& value) {
    size_t begin = j;
    value = 0;
    while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') {
      if (value < kCap) value = value * 10 + (s_[j] - '0');
      ++j;
    }
    return j > begin;
  };
  size_t j = i_ + 1;
  int64_t min = 0, max = 0;
  // A digit must follow { at once, so {,3} is no count here.
  if (!digits(j, min)) return false;
  max = min;
  // {n} keeps max equal to n, {n,} finds no digit after the comma and sets max to -1, and {n,m}
  // reads m.
  if (j < s_.size() && s_[j] == ',') {
    ++j;
    if (!digits(j, max)) max = -1;
  }
  // Without a closing }, nothing is consumed and the caller reads { as a literal.
  if (j >= s_.size() || s_[j] != '}') return false;
  token.kind = RegexToken::Kind::Repeat;
  token.min = min;
  token.max = max;
  i_ = j + 1;
  return true;
}

// Expects the whole class text from [ to its closing ], as read_class delimits it.
RegexClass read_regex_class(std::string_view text) {
  RegexClass out;
  size_t i = 1;
  if (i < text.size() && text[i] == '^') {
    out.negated = true;
    ++i;
  }
  size_t end = text.size() - 1;  // the closing bracket
  bool first = true;
  // One character, or a named set (returned as nothing, with `set` filled in).
  auto read_one = [&](std::string_view& set) -> char32_t {
    CharReader reader(text, i);
    // An escape counts only when a byte follows the backslash before the closing ]. Property names
    // and Perl classes come back as sets whose text complement_set_text can flip; other escapes
    // yield their character.
    if (text[i] == '\\' && i + 1 < end) {
      char c = text[i + 1];
      size_t start = i;
      if (c == 'p' || c == 'P') {
        ++i;
        reader.skip_property_name();
        set = text.substr(start, i - start);
        return 0;
      }
      if (is_perl_class(c)) {
        i += 2;
        set = text.substr(start, 2);
        return 0;
      }
      ++i;
      return reader.escaped();
    }
    if (text.substr(i, 2) == "[:") {
      size_t close = text.find(":]", i + 2);
      // [: starts a POSIX set only when its :] comes before the class closes; otherwise [ is a
      // plain character.
      if (close != std::string_view::npos && close < end) {
        set = text.substr(i, close + 2 - i);
        i = close + 2;
        return 0;
      }
    }
    return reader.plain();
  };
  while (i < end) {
    // A ] first in the class, after any ^, is a literal bracket, in line with how read_class skips
    // it.
    bool literal_bracket = first && text[i] == ']';
    first = false;
    std::string_view set;
    char32_t low = literal_bracket ? static_cast<char32_t>(text[i++]) : read_one(set);
    // A set never starts a range, so no - is looked for after it.
    if (!set.empty()) {
      out.items.push_back({RegexClassItem::Kind::Set, 0, 0, set});
      continue;
    }
    char32_t high = low;
    // A - makes a range only when something follows it before ]. In [a-c-] the items are a..c and
    // then a lone -, since the last - has only ] after it.
    if (i + 1 < end && text[i] == '-') {
      ++i;
      std::string_view ignored;
      high = read_one(ignored);
    }
    out.items.push_back({RegexClassItem::Kind::Range, low, high, {}});
  }
  return out;
}

std::string regex_code_point(char32_t c) {
  char buffer[16];
  // Uppercase hex without padding: 0x41 is \x{41}, 0x1F600 is \x{1F600}; the buffer fits the
  // longest value with room to spare.
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

std::string regex_class_range(char32_t first, char32_t last) {
  // One character gets no dash: ('a', 'a') gives \x{61}, ('a', 'c') gives \x{61}-\x{63}.
  if (first == last) return regex_code_point(first);
  return regex_code_point(first) + "-" + regex_code_point(last);
}

std::string complement_set_text(std::string_view text) {
  // POSIX sets flip the ^ right after [:.
  if (text.starts_with("[:^")) return "[:" + std::string(text.substr(3));
  if (text.starts_with("[:")) return "[:^" + std::string(text.substr(2));
  std::string out(text);
  // For an escape the letter's case flips: \pL becomes \PL, \d becomes \D, \P{Greek} becomes
  // \p{Greek}.
  if (out.size() >= 2 && out[0] == '\\') {
    char& c = out[1];
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace vorkel
