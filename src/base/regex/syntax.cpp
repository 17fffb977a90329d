/*
 * Rewrites a pattern in a richer regex syntax into pattern text for RE2, along with the segments
 * and word assertions its pieces carry, or refuses it with an error that names a byte span of the
 * source. Translator::run scans the pattern once from left to right and dispatches on each
 * character. An opening group pushes a Frame that collects the pieces of its current alternative
 * and its finished alternatives; the closing `)` folds them into one grouped piece in the
 * enclosing frame. The flags in force live in flags_; each frame saves them and restores them when
 * it closes. Only the first refusal is kept, and a counted repetition that repeat_piece declines
 * marks the result too large instead.
 */
#include "base/regex/syntax.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "base/regex/char_sets.h"
#include "base/regex/pieces.h"
#include "base/regex/test_hooks.h"
#include "base/text.h"

namespace vorkel {
namespace {

// Counts are read as 32-bit numbers.
constexpr uint64_t kLargestCount = 0xFFFFFFFF;

// The options in force at the current point, with Unicode on and the rest off at the start. Only
// fold, multi_line, dot_newline and ungreedy are written into RE2's text, by flag_group; the
// others change only how this code reads and rewrites the pattern.
struct Flags {
  bool fold = false;        // i
  bool multi_line = false;  // m
  bool dot_newline = false; // s
  bool ungreedy = false;    // U
  bool unicode = true;      // u
  bool verbose = false;     // x
  bool crlf = false;        // R
};

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Gives -1 for any character that is no hex digit, and callers test for that.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What an escape stands for.
struct Escape {
  // Character uses character and byte, Set uses set, Anchor uses anchor, and Word uses word; the
  // other fields keep their defaults.
  enum class Kind : uint8_t { Character, Set, Anchor, Word };
  Kind kind = Kind::Character;
  char32_t character = 0;
  bool byte = false;  // `\xHH` with Unicode off: a byte, not a character
  icu::UnicodeSet set;
  std::string_view anchor;  // `\A` or `\z`, as RE2 reads them
  WordAssertion word = WordAssertion::Boundary;
};

// Meant for a single run: run pushes the outermost frame onto an empty frames_, and every other
// member carries state from one step of the scan to the next.
class Translator {
 public:
  explicit Translator(std::string_view source) : s_(source) {}

  RegexTranslation run() {
    frames_.emplace_back();
    // Each handler either moves i_ forward or records a refusal or too_large_, so the loop always
    // ends; it stops at the first failure and leaves the rest of the pattern unread.
    while (!failed()) {
      skip_verbose_space();
      if (i_ >= s_.size()) break;
      char c = s_[i_];
      switch (c) {
        case '(': open_group(); break;
        case ')': close_group(); break;
        case '|':
          frames_.back().finish_alternative(i_);
          ++i_;
          break;
        case '*': case '+': case '?': simple_repetition(); break;
        case '{': counted_repetition(); break;
        case '[': bracket_class(); break;
        case '.': dot(); break;
        case '^': case '$': line_anchor(); break;
        case '\\': escape_atom(); break;
        default: plain_literal(); break;
      }
    }
    RegexTranslation out;
    // A group still open at the end is reported at its own `(`, and only if nothing was refused
    // earlier.
    if (!failed() && frames_.size() > 1)
      refuse("missing )", frames_.back().open_begin, frames_.back().open_begin + 1);
    // An error outranks too_large_, so a pattern that is both too large and invalid reports only
    // the error.
    if (error_) {
      out.error = std::move(error_);
      return out;
    }
    if (too_large_) {
      out.too_large = true;
      return out;
    }
    Frame& whole = frames_.front();
    // The last alternative of the whole pattern ends at the end of the source, as nothing else
    // closes it.
    whole.finish_alternative(s_.size());
    Piece piece = alternation(whole.alternatives);
    out.pattern = std::move(piece.text);
    out.segments = std::move(piece.segments);
    out.word_assertions = std::move(piece.word_assertions);
    return out;
  }

 private:
  // One frame for each open group, plus frames_.front() for the whole pattern. open_begin and
  // open_end span the opening text in the source, and open is what RE2 gets in its place: "(" for
  // any capture, named or not, or "(?flags:" for a group with flags.
  struct Frame {
    size_t open_begin = 0, open_end = 0;
    std::string open;  // as rewritten
    Flags outer;       // the flags in force before the group
    std::vector<Piece> alternatives;
    std::vector<Piece> items;  // of the alternative being read

    // The position given is where the alternative ends in the source: at a `|`, at a `)` or at the
    // end of the pattern.
    void finish_alternative(size_t at) {
      alternatives.push_back(concatenation(items, at));
      items.clear();
    }
  };

  bool failed() const { return error_.has_value() || too_large_; }

  // Only the first refusal is kept, so later errors never hide the one that stopped the scan. The
  // end is clipped to the pattern's length because some callers pass one byte past the text they
  // examined.
  void refuse(std::string description, size_t begin, size_t end) {
    if (!error_) error_ = RegexSyntaxError{std::move(description), begin, std::min(end, s_.size())};
  }

  // Gives false past the end of the pattern, so callers can look ahead without checking bounds
  // first.
  bool at(size_t k, char c) const { return k < s_.size() && s_[k] == c; }

  // In verbose mode white space is ignored and `#` starts a comment to the end of the line.
  void skip_verbose_space() {
    while (flags_.verbose && i_ < s_.size()) {
      // A `#` comment without a following newline runs to the end of the pattern.
      if (s_[i_] == '#') {
        size_t end = s_.find('\n', i_);
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
        continue;
      }
      CodePoint c = next_code_point(s_, i_);
      // Invalid UTF-8 stops the skip, so that read_character can refuse it where it stands.
      if (!c.valid || !is_white_space(c.value)) return;
      i_ += c.length;
    }
  }

  // Reads one character of the pattern itself; a byte that is no UTF-8 is refused.
  bool read_character(char32_t& out) {
    CodePoint c = next_code_point(s_, i_);
    // On invalid UTF-8, i_ stays on the bad byte and the refusal spans the length that
    // next_code_point reported.
    if (!c.valid) {
      refuse("invalid UTF-8", i_, i_ + c.length);
      return false;
    }
    out = c.value;
    i_ += c.length;
    return true;
  }

  // The returned reference points into the items vector, so any later push may invalidate it.
  Piece& push(Piece piece) {
    frames_.back().items.push_back(std::move(piece));
    return frames_.back().items.back();
  }

  // The CaseFolding is built on first use only, which happens only for patterns that fold with
  // Unicode on, and it is reused for the rest of the run.
  const CaseFolding& folding() {
    if (!folding_) folding_.emplace();
    return *folding_;
  }

  // Under (?i), a set joined by the characters that fold like its own.
  void fold(icu::UnicodeSet& set) {
    if (!flags_.fold) return;
    // With Unicode on, the closure uses Unicode's case folding; with Unicode off, it adds only the
    // other case of ASCII letters.
    if (flags_.unicode) {
      folding().close(set);
    } else {
      close_over_ascii_case(set);
    }
  }

  // The complement among characters, or among bytes when Unicode is off.
  void complement(icu::UnicodeSet& set) const {
    if (flags_.unicode) {
      set.complement();
      return;
    }
    // With Unicode off the complement stays within 0 to 0xFF: for example, the complement of {a}
    // is 0..0x60 and 0x62..0xFF, which push_class then refuses because it reaches 0x80 and above.
    icu::UnicodeSet bytes(0, 0xFF);
    bytes.removeAll(set);
    set = bytes;
  }

  // A finished class. With Unicode off it must not match what could be part of a character
  // of several bytes. RE2 gets the set in a context without case folding, as its folding
  // has been applied already and must not reach past a negation.
  void push_class(icu::UnicodeSet set, size_t begin, size_t end) {
    // The end of the last range is the set's largest code point, so one test covers the whole set.
    // For example, {a, U+00E9} ends at 0xE9 and is refused.
    if (!flags_.unicode && !set.isEmpty() && set.getRangeEnd(set.getRangeCount() - 1) >= 0x80) {
      refuse("pattern can match invalid UTF-8", begin, end);
      return;
    }
    set.remove(0xD800, 0xDFFF);  // never in UTF-8 text
    std::string text = class_text(set);
    // Under (?i) the class is wrapped in (?-i:...) so that RE2 does not fold it a second time.
    // depth counts the group this wrapper adds, which room_to_group weighs against the nesting
    // limit.
    Piece piece = atom_piece(flags_.fold ? "(?-i:" + text + ")" : text, begin, end);
    piece.depth = flags_.fold ? 1 : 0;
    push(std::move(piece));
  }

  void push_literal(char32_t c, size_t begin, size_t end) {
    // With Unicode off, case folding is ASCII's alone, where RE2 would fold beyond ASCII.
    if (flags_.fold && !flags_.unicode && c < 0x80) {
      icu::UnicodeSet set(static_cast<UChar32>(c), static_cast<UChar32>(c));
      close_over_ascii_case(set);
      push_class(set, begin, end);
      return;
    }
    // A character beyond ASCII under (?i) with Unicode off is wrapped so that it matches only
    // itself. With Unicode on, the literal goes to RE2 bare, and RE2 folds it under the (?i) it
    // received.
    bool unfolded = flags_.fold && !flags_.unicode;
    Piece piece = atom_piece(unfolded ? "(?-i:" + literal_text(c) + ")" : literal_text(c), begin, end);
    piece.depth = unfolded ? 1 : 0;
    push(std::move(piece));
  }

  void push_zero_width(std::string text, size_t begin, size_t end) {
    push(text_piece(std::move(text), begin, end));
  }

  void push_word_assertion(WordAssertion word, size_t begin, size_t end) {
    // With Unicode off, each word assertion becomes its ASCII variant. RE2 sees only \b or \B, and
    // the actual kind travels separately in word_assertions.
    if (!flags_.unicode) {
      switch (word) {
        case WordAssertion::Boundary: word = WordAssertion::AsciiBoundary; break;
        case WordAssertion::NotBoundary:
          // Between two bytes of one character: the ASCII \B holds there.
          refuse("pattern can match invalid UTF-8", begin, end);
          return;
        case WordAssertion::Start: word = WordAssertion::AsciiStart; break;
        case WordAssertion::End: word = WordAssertion::AsciiEnd; break;
        case WordAssertion::StartHalf: word = WordAssertion::AsciiStartHalf; break;
        case WordAssertion::EndHalf: word = WordAssertion::AsciiEndHalf; break;
        default: break;
      }
    }
    Piece piece = text_piece(word == WordAssertion::NotBoundary ? "\\B" : "\\b", begin, end);
    piece.word_assertions.push_back(word);
    push(std::move(piece));
  }

  void plain_literal() {
    size_t begin = i_;
    char32_t c = 0;
    if (read_character(c)) push_literal(c, begin, i_);
  }

  void dot() {
    size_t begin = i_++;
    // With Unicode off, `.` is refused because it could match a single byte of a character that
    // spans several bytes.
    if (!flags_.unicode) {
      refuse("pattern can match invalid UTF-8", begin, i_);
      return;
    }
    if (flags_.crlf && !flags_.dot_newline) {
      // In CRLF mode `.` leaves out the carriage return too.
      icu::UnicodeSet set(0, 0x10FFFF);
      push_class(set.remove('\n').remove('\r'), begin, i_);
      return;
    }
    // Otherwise `.` goes to RE2 unchanged, and RE2 reads it under whatever s flag it received.
    push(atom_piece(".", begin, i_));
  }

  void line_anchor() {
    size_t begin = i_++;
    // Line anchors under both m and R are refused. Without that pair, `^` and `$` go to RE2
    // unchanged and RE2 reads them under the m flag it received.
    if (flags_.multi_line && flags_.crlf) {
      refuse("line anchors in CRLF mode are not supported", begin, i_);
      return;
    }
    push_zero_width(std::string(1, s_[begin]), begin, i_);
  }

  void escape_atom() {
    size_t begin = i_;
    // By the time escape returns, it has moved i_ past the whole escape, so [begin, i_) is the
    // escape's span in the source.
    std::optional<Escape> e = escape(false);
    if (!e) return;
    switch (e->kind) {
      case Escape::Kind::Character:
        // A `\xHH` of 0x80 or above with Unicode off stands for one byte, which could be part of a
        // character of several bytes, so it is refused.
        if (e->byte) {
          refuse("pattern can match invalid UTF-8", begin, i_);
          return;
        }
        push_literal(e->character, begin, i_);
        return;
      case Escape::Kind::Set:
        push_class(std::move(e->set), begin, i_);
        return;
      case Escape::Kind::Anchor:
        push_zero_width(std::string(e->anchor), begin, i_);
        return;
      case Escape::Kind::Word:
        push_word_assertion(e->word, begin, i_);
        return;
    }
  }

  // Reads an escape at the backslash. In a class only characters and sets may stand.
  std::optional<Escape> escape(bool in_class) {
    size_t begin = i_;
    // A backslash that is the last byte of the pattern escapes nothing.
    if (i_ + 1 >= s_.size()) {
      refuse("trailing \\", begin, begin + 1);
      return std::nullopt;
    }
    char c = s_[i_ + 1];
    Escape out;
    // Consumes the backslash and its letter and gives a plain character.
    auto character = [&](char32_t value) {
      i_ += 2;
      out.character = value;
      return out;
    };
    // Any digit after a backslash is refused: `\0` as octal, and `\1` to `\9` as a backreference.
    if (c >= '0' && c <= '9') {
      refuse(c == '0' ? "octal escapes are not supported" : "backreferences are not supported",
             begin, begin + 2);
      return std::nullopt;
    }
    switch (c) {
      case 'a': return character(0x07);
      case 'f': return character(0x0C);
      case 't': return character(0x09);
      case 'n': return character(0x0A);
      case 'r': return character(0x0D);
      case 'v': return character(0x0B);
      case 'x': case 'u': case 'U': return hex_escape(c, out);
      case 'p': case 'P': return property_escape(c == 'P', out);
      case 'd': case 'D': return perl_escape(PerlClass::Digit, c == 'D', out);
      case 's': case 'S': return perl_escape(PerlClass::Space, c == 'S', out);
      case 'w': case 'W': return perl_escape(PerlClass::Word, c == 'W', out);
      default: break;
    }
    // Anchors and word assertions are read only outside a class. Inside a class their letters fall
    // through to the check below and are refused, as are `<` and `>`.
    if (!in_class) {
      switch (c) {
        case 'A': case 'z':
          out.kind = Escape::Kind::Anchor;
          out.anchor = s_.substr(i_, 2);
          i_ += 2;
          return out;
        case 'b': return boundary_escape(out);
        case 'B':
          i_ += 2;
          out.kind = Escape::Kind::Word;
          out.word = WordAssertion::NotBoundary;
          return out;
        case '<': case '>':
          i_ += 2;
          out.kind = Escape::Kind::Word;
          out.word = c == '<' ? WordAssertion::Start : WordAssertion::End;
          return out;
        default: break;
      }
    }
    // Any ASCII character but a letter, a digit, `<` and `>` stands for itself.
    if (static_cast<unsigned char>(c) < 0x80 && !is_ascii_alphanumeric(c) && c != '<' && c != '>')
      return character(static_cast<char32_t>(c));
    // The refusal covers the backslash and the whole character after it, even when that character
    // takes several bytes.
    refuse("invalid escape sequence", begin, begin + 1 + next_code_point(s_, begin + 1).length);
    return std::nullopt;
  }

  // `\b`, or `\b{start}`, `\b{end}`, `\b{start-half}` and `\b{end-half}`. Braces around
  // anything but letters and `-` are a repetition of `\b`.
  std::optional<Escape> boundary_escape(Escape& out) {
    size_t begin = i_;
    i_ += 2;
    out.kind = Escape::Kind::Word;
    out.word = WordAssertion::Boundary;
    // A `\b` with no `{` after it is a plain word boundary.
    if (!at(i_, '{')) return out;
    size_t j = i_ + 1;
    while (j < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[j])) || s_[j] == '-')) ++j;
    // Without letters, or without a closing `}`, i_ stays on the `{`, so the main loop reads it as
    // a counted repetition. For example, `\b{2}` repeats `\b` twice.
    if (j == i_ + 1 || !at(j, '}')) return out;
    std::string_view name = s_.substr(i_ + 1, j - i_ - 1);
    if (name == "start") {
      out.word = WordAssertion::Start;
    } else if (name == "end") {
      out.word = WordAssertion::End;
    } else if (name == "start-half") {
      out.word = WordAssertion::StartHalf;
    } else if (name == "end-half") {
      out.word = WordAssertion::EndHalf;
    } else {
      // Letters and dashes in braces that make no known name are refused, for example `\b{word}`.
      refuse("unrecognized word boundary", begin, j + 1);
      return std::nullopt;
    }
    i_ = j + 1;
    return out;
  }

  // `\x7F`, `\u007F` and `\U0000007F` with exactly that many digits, or any of them with
  // braces around any number of digits.
  std::optional<Escape> hex_escape(char letter, Escape& out) {
    size_t begin = i_;
    i_ += 2;
    uint64_t value = 0;
    bool braced = at(i_, '{');
    bool valid = true;
    if (braced) {
      size_t close = s_.find('}', i_);
      if (close == std::string_view::npos) {
        refuse("invalid escape sequence", begin, s_.size());
        return std::nullopt;
      }
      // Empty braces, as in `\x{}`, are invalid. The loop below still runs over any digits so that
      // i_ ends past the `}`.
      valid = close > i_ + 1;
      for (size_t k = i_ + 1; k < close; ++k) {
        int digit = hex_value(s_[k]);
        if (digit < 0) valid = false;
        // The value saturates at 0x110000, so a long run of digits cannot overflow and still fails
        // the range test below. A non-hex byte counts as 0 but marks the escape invalid.
        value = std::min<uint64_t>(value * 16 + std::max(digit, 0), 0x110000);
      }
      i_ = close + 1;
    } else {
      size_t digits = letter == 'x' ? 2 : letter == 'u' ? 4 : 8;
      for (size_t k = 0; k < digits; ++k, ++i_) {
        int digit = i_ < s_.size() ? hex_value(s_[i_]) : -1;
        if (digit < 0) {
          // The refusal ends just past the bad digit, or at the end of the pattern if the digits
          // run out there.
          refuse("invalid escape sequence", begin, i_ + (i_ < s_.size() ? 1 : 0));
          return std::nullopt;
        }
        value = std::min<uint64_t>(value * 16 + digit, 0x110000);
      }
    }
    // Values above 0x10FFFF and surrogates are refused, for example `\x{D800}`.
    if (!valid || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      refuse("invalid escape sequence", begin, i_);
      return std::nullopt;
    }
    out.character = static_cast<char32_t>(value);
    out.byte = !flags_.unicode && letter == 'x' && !braced && value >= 0x80;
    return out;
  }

  std::optional<Escape> property_escape(bool negated, Escape& out) {
    size_t begin = i_;
    i_ += 2;
    std::string_view name;
    // The name is either the text in braces or the single character after the letter, as in `\pL`.
    if (at(i_, '{')) {
      size_t close = s_.find('}', i_);
      if (close == std::string_view::npos) {
        refuse("missing closing } of a Unicode property", begin, s_.size());
        return std::nullopt;
      }
      name = s_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
    } else {
      if (i_ >= s_.size()) {
        refuse("invalid escape sequence", begin, i_);
        return std::nullopt;
      }
      size_t length = next_code_point(s_, i_).length;
      name = s_.substr(i_, length);
      i_ += length;
    }
    // The name is read before Unicode off is refused, so that the refusal spans the whole escape.
    if (!flags_.unicode) {
      refuse("Unicode not allowed here", begin, i_);
      return std::nullopt;
    }
    Result<icu::UnicodeSet> set = unicode_property(name);
    if (!set.ok()) {
      refuse(set.error(), begin, i_);
      return std::nullopt;
    }
    out.kind = Escape::Kind::Set;
    out.set = std::move(*set);
    fold(out.set);
    // Folding comes before the negation, so under (?i) `\P{Lu}` leaves out the lowercase letters
    // that fold with uppercase ones.
    if (negated) complement(out.set);
    return out;
  }

  std::optional<Escape> perl_escape(PerlClass which, bool negated, Escape& out) {
    i_ += 2;
    out.kind = Escape::Kind::Set;
    out.set = perl_set(which);
    fold(out.set);
    if (negated) complement(out.set);
    return out;
  }

  icu::UnicodeSet perl_set(PerlClass which) {
    // Sets are cached by class and by the Unicode setting. A copy is returned, so callers can fold
    // and complement it without changing the cache.
    std::optional<icu::UnicodeSet>& known = perl_sets_[static_cast<int>(which)][flags_.unicode];
    if (!known) known = perl_class(which, flags_.unicode);
    return *known;
  }

  // A bracketed class, with its nested classes and set operations, as one set.
  void bracket_class() {
    size_t begin = i_;
    std::optional<icu::UnicodeSet> set = bracket(0);
    if (set) push_class(std::move(*set), begin, i_);
  }

  // None means no operator has been read yet, so combine makes the first operand the result.
  enum class SetOperation : uint8_t { None, Intersection, Difference, SymmetricDifference };

  // Each operand is closed under case folding before the operation applies.
  void combine(icu::UnicodeSet& left, icu::UnicodeSet right, SetOperation operation) {
    // For example, under (?i) in `[a-z--k]`, the left side folds to include the capitals and the
    // right side folds to include K, so the difference removes both k and K.
    fold(left);
    fold(right);
    switch (operation) {
      case SetOperation::None: left = right; break;
      case SetOperation::Intersection: left.retainAll(right); break;
      case SetOperation::Difference: left.removeAll(right); break;
      case SetOperation::SymmetricDifference: {
        icu::UnicodeSet both = left;
        both.retainAll(right);
        left.addAll(right).removeAll(both);
        break;
      }
    }
  }

  // Reads `[...]` at its `[`. Union binds tighter than `&&`, `--` and `~~`, which apply
  // from left to right; the negation applies to the whole.
  std::optional<icu::UnicodeSet> bracket(size_t nesting) {
    size_t begin = i_;
    // nesting counts the brackets open around this one and is added to the open groups, so
    // brackets and groups share one limit.
    if (frames_.size() + nesting > kRegexNestLimit) {
      refuse("exceeds the nesting limit of " + std::to_string(kRegexNestLimit), begin, begin + 1);
      return std::nullopt;
    }
    auto unclosed = [&] {
      refuse("missing ]", begin, s_.size());
      return std::nullopt;
    };
    ++i_;
    skip_verbose_space();
    bool negated = at(i_, '^');
    if (negated) {
      ++i_;
      skip_verbose_space();
    }
    icu::UnicodeSet items;
    // Leading `-` are literal, and so is a `]` first in the class.
    while (at(i_, '-')) {
      items.add('-');
      ++i_;
      skip_verbose_space();
    }
    // A `]` is literal only as the first item, after any `^` and only when no dash came before it,
    // as in `[]a]`.
    if (items.isEmpty() && at(i_, ']')) {
      items.add(']');
      ++i_;
    }
    icu::UnicodeSet result;
    SetOperation pending = SetOperation::None;
    for (;;) {
      skip_verbose_space();
      if (i_ >= s_.size()) return unclosed();
      char c = s_[i_];
      if (c == ']') {
        ++i_;
        // The last operand is combined under the pending operator. The whole result is then folded
        // again and negated last, so the negation applies to the set as a whole.
        combine(result, std::move(items), pending);
        fold(result);
        if (negated) complement(result);
        return result;
      }
      if (c == '[') {
        // `[` opens either a named ASCII class such as `[:alpha:]` or a nested class, and either
        // one joins the current operand by union.
        if (std::optional<icu::UnicodeSet> named = ascii_class_at()) {
          items.addAll(*named);
          continue;
        }
        std::optional<icu::UnicodeSet> nested = bracket(nesting + 1);
        if (!nested) return std::nullopt;
        items.addAll(*nested);
        continue;
      }
      // A doubled `&`, `-` or `~` closes the current operand. For example, in `[a-z&&[aeiou]--e]`,
      // the result becomes a-z at the `&&`, aeiou at the `--`, and aiou at the `]`.
      if ((c == '&' || c == '-' || c == '~') && at(i_ + 1, c)) {
        combine(result, std::move(items), pending);
        items.clear();
        pending = c == '&'   ? SetOperation::Intersection
                  : c == '-' ? SetOperation::Difference
                             : SetOperation::SymmetricDifference;
        i_ += 2;
        continue;
      }
      if (!class_range(items)) return std::nullopt;
    }
  }

  // `[:name:]` or `[:^name:]` at the `[`; nothing, and nothing read, for any other text.
  std::optional<icu::UnicodeSet> ascii_class_at() {
    // When the text is not a known name, i_ stays on the `[`, so the caller reads it as a nested
    // class instead; for example, `[:foo:]` becomes a nested class.
    if (!at(i_ + 1, ':')) return std::nullopt;
    size_t j = i_ + 2;
    bool negated = at(j, '^');
    if (negated) ++j;
    size_t close = s_.find(":]", j);
    if (close == std::string_view::npos) return std::nullopt;
    std::optional<icu::UnicodeSet> set = ascii_class(s_.substr(j, close - j));
    if (!set) return std::nullopt;
    i_ = close + 2;
    if (negated) complement(*set);
    return set;
  }

  // One item of a class, or a range of two characters.
  bool class_range(icu::UnicodeSet& items) {
    size_t begin = i_;
    std::optional<Escape> first = class_item();
    if (!first) return false;
    skip_verbose_space();
    // In verbose mode, white space after a dash is skipped to find the range's end without moving
    // i_ for good.
    size_t after_dash = i_ + 1;
    if (at(i_, '-')) {
      size_t saved = i_;
      i_ = after_dash;
      skip_verbose_space();
      after_dash = i_;
      i_ = saved;
    }
    // A dash followed by `]` or by another dash does not make a range. In `[a-]` the dash becomes
    // literal on the next item, and in `[a--b]` the loop reads a difference.
    bool range = at(i_, '-') && after_dash < s_.size() && s_[after_dash] != ']' &&
                 s_[after_dash] != '-';
    if (!range) {
      if (first->kind == Escape::Kind::Set) {
        items.addAll(first->set);
      } else {
        items.add(static_cast<UChar32>(first->character));
      }
      return true;
    }
    i_ = after_dash;
    std::optional<Escape> last = class_item();
    if (!last) return false;
    // Sets such as `\d` cannot end a range, and reversed ranges such as `[z-a]` are refused. The
    // byte mark of `\xHH` is ignored inside a class.
    if (first->kind == Escape::Kind::Set || last->kind == Escape::Kind::Set ||
        first->character > last->character) {
      refuse("invalid character class range", begin, i_);
      return false;
    }
    items.add(static_cast<UChar32>(first->character), static_cast<UChar32>(last->character));
    return true;
  }

  std::optional<Escape> class_item() {
    // Any character other than a backslash, `[` and `^` included, is read here as one UTF-8
    // character.
    if (at(i_, '\\')) return escape(true);
    Escape out;
    if (!read_character(out.character)) return std::nullopt;
    return out;
  }

  void open_group() {
    size_t begin = i_;
    // frames_ always holds the outermost frame, so at most kRegexNestLimit groups can be open at
    // once.
    if (frames_.size() > kRegexNestLimit) {
      refuse("exceeds the nesting limit of " + std::to_string(kRegexNestLimit), begin, begin + 1);
      return;
    }
    ++i_;
    Frame frame;
    frame.open_begin = begin;
    frame.outer = flags_;
    if (!at(i_, '?')) {
      frame.open = "(";
      frame.open_end = i_;
      frames_.push_back(std::move(frame));
      return;
    }
    std::string_view rest = s_.substr(i_);
    // Look-behind is tested before the named-group forms because `(?<=` and `(?<!` also begin with
    // `?<`.
    if (rest.starts_with("?=") || rest.starts_with("?!") || rest.starts_with("?<=") ||
        rest.starts_with("?<!")) {
      refuse("look-around, including look-ahead and look-behind, is not supported", begin,
             i_ + (rest[1] == '<' ? 3 : 2));
      return;
    }
    if (rest.starts_with("?P=")) {
      refuse("backreferences are not supported", begin, i_ + 3);
      return;
    }
    if (rest.starts_with("?P<") || rest.starts_with("?<")) {
      named_group(std::move(frame), rest[1] == 'P' ? 3 : 2);
      return;
    }
    flag_group(std::move(frame));
  }

  // Names start with `_` or a letter, then letters, digits, `_`, `.`, `[` and `]`. RE2 gets
  // a plain capture: nothing asks a match for its groups.
  void named_group(Frame frame, size_t prefix) {
    size_t begin = frame.open_begin;
    size_t name_begin = i_ + prefix;
    size_t close = s_.find('>', name_begin);
    if (close == std::string_view::npos) {
      refuse("invalid named capture group", begin, s_.size());
      return;
    }
    std::string_view name = s_.substr(name_begin, close - name_begin);
    // The first code point must be `_` or alphabetic. Later ones may also be numbers of any kind,
    // `.`, `[` or `]`. A byte that is no UTF-8 makes the name invalid.
    bool valid = !name.empty();
    for (size_t k = 0; valid && k < name.size();) {
      CodePoint c = next_code_point(name, k);
      UChar32 u = static_cast<UChar32>(c.value);
      bool letter = u == '_' || u_hasBinaryProperty(u, UCHAR_ALPHABETIC);
      bool other = (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0 || u == '.' || u == '[' || u == ']';
      valid = c.valid && (letter || (k > 0 && other));
      k += c.length;
    }
    if (!valid) {
      refuse("invalid named capture group", begin, close + 1);
      return;
    }
    // names_ keeps every name seen anywhere in the pattern, so a name cannot be reused even in a
    // separate group.
    if (!names_.insert(std::string(name)).second) {
      refuse("duplicate capture group name", begin, close + 1);
      return;
    }
    i_ = close + 1;
    frame.open = "(";
    frame.open_end = i_;
    frames_.push_back(std::move(frame));
  }

  // `(?flags)` sets flags to the end of the group around it; `(?flags:...)` inside its own.
  // RE2 gets those it applies itself: i, m, s and U.
  void flag_group(Frame frame) {
    size_t begin = frame.open_begin;
    // The flags are changed on a copy and take effect only once the whole group opener has been
    // read without a refusal.
    Flags flags = flags_;
    std::string on, off;
    std::set<char> seen;
    bool negate = false;
    size_t j = i_ + 1;
    for (;; ++j) {
      if (j >= s_.size()) {
        refuse("missing )", begin, begin + 1);
        return;
      }
      char c = s_[j];
      if (c == ')' || c == ':') break;
      if (c == '-') {
        // A second `-` is refused, for example in `(?i-m-s)`.
        if (negate) {
          refuse("repeated negation of flags", begin, j + 1);
          return;
        }
        negate = true;
        continue;
      }
      bool* flag = nullptr;
      switch (c) {
        case 'i': flag = &flags.fold; break;
        case 'm': flag = &flags.multi_line; break;
        case 's': flag = &flags.dot_newline; break;
        case 'U': flag = &flags.ungreedy; break;
        case 'u': flag = &flags.unicode; break;
        case 'x': flag = &flags.verbose; break;
        case 'R': flag = &flags.crlf; break;
        default:
          refuse("unrecognized flag", begin, j + next_code_point(s_, j).length);
          return;
      }
      // Each letter may appear only once, on either side of the dash, so `(?i-i)` is refused.
      if (!seen.insert(c).second) {
        refuse("duplicate flag", begin, j + 1);
        return;
      }
      *flag = !negate;
      if (c == 'i' || c == 'm' || c == 's' || c == 'U') (negate ? off : on) += c;
    }
    // `(?)` has no flags, and a `-` just before `)` or `:` negates nothing. `(?:` passes this
    // check and becomes a plain group with no flags.
    if ((j == i_ + 1 && s_[j] == ')') || s_[j - 1] == '-') {
      refuse(j == i_ + 1 ? "missing flags" : "flag negation without any flags", begin, j + 1);
      return;
    }
    // For example, `(?ix-sU` gives "i-sU", because x is not written for RE2.
    std::string engine_flags = on + (off.empty() ? "" : "-" + off);
    i_ = j + 1;
    // A bare `(?flags)` becomes a piece that is no atom and is marked as flags, so repeated
    // refuses it as an argument. Its text is empty when only u, x or R change. The new flags last
    // until close_group restores the frame's saved ones.
    if (s_[j] == ')') {
      Piece piece = text_piece(engine_flags.empty() ? "" : "(?" + engine_flags + ")", begin, i_);
      piece.flags = true;
      piece.atom = false;
      push(std::move(piece));
      flags_ = flags;
      return;
    }
    frame.open = "(?" + engine_flags + ":";
    frame.open_end = i_;
    frames_.push_back(std::move(frame));
    flags_ = flags;
  }

  void close_group() {
    // A `)` with only the outermost frame open has no group to close.
    if (frames_.size() == 1) {
      refuse("unexpected )", i_, i_ + 1);
      return;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    frame.finish_alternative(i_);
    Piece group = grouped(frame.open, alternation(frame.alternatives), frame.open_begin,
                          frame.open_end, i_, i_ + 1);
    ++i_;
    // Restoring the saved flags also ends any bare `(?flags)` that appeared inside the group.
    flags_ = frame.outer;
    push(std::move(group));
  }

  // The piece a repetition applies to; nothing when there is none.
  Piece* repeated(size_t begin, size_t end) {
    std::vector<Piece>& items = frames_.back().items;
    // There is nothing to repeat at the start of a group or an alternative, or right after a bare
    // `(?flags)`; for example, `a|*` is refused.
    if (items.empty() || items.back().flags) {
      refuse("no argument for repetition operator", begin, end);
      return nullptr;
    }
    return &items.back();
  }

  // Whether groups may nest one deeper around the piece, as a repetition of it may need.
  bool room_to_group(const Piece& piece) {
    // Atoms need no added group. Other pieces may be wrapped by the repetition, so their depth
    // must still fit under the limit.
    if (piece.atom || frames_.size() + piece.depth <= kRegexNestLimit) return true;
    refuse("exceeds the nesting limit of " + std::to_string(kRegexNestLimit), piece.begin,
           piece.end);
    return false;
  }

  void simple_repetition() {
    size_t begin = i_;
    char op = s_[i_++];
    // In verbose mode white space may stand between the operator and its lazy `?`.
    skip_verbose_space();
    bool lazy = at(i_, '?');
    if (lazy) ++i_;
    Piece* piece = repeated(begin, begin + 1);
    if (piece && room_to_group(*piece)) repeat_piece(*piece, op, lazy, i_);
  }

  // Reads decimal digits, with white space around them (and between them in verbose mode).
  std::optional<uint64_t> count(size_t begin) {
    auto skip_space = [&] {
      for (;;) {
        skip_verbose_space();
        if (i_ >= s_.size()) return;
        CodePoint c = next_code_point(s_, i_);
        if (!c.valid || !is_white_space(c.value)) return;
        i_ += c.length;
      }
    };
    skip_space();
    uint64_t value = 0;
    size_t digits = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      // The value saturates at kLargestCount + 1, so an overlong count such as `{99999999999}`
      // cannot overflow and is refused later as an invalid size.
      value = std::min(value * 10 + static_cast<uint64_t>(s_[i_] - '0'), kLargestCount + 1);
      ++digits;
      ++i_;
      if (flags_.verbose) skip_verbose_space();
    }
    skip_space();
    if (i_ >= s_.size()) {
      refuse("unclosed counted repetition", begin, s_.size());
      return std::nullopt;
    }
    // Braces with no digits, as in `{}` or `{,3}`, are refused as an invalid size.
    if (digits == 0) {
      refuse("invalid repetition size", begin, i_ + 1);
      return std::nullopt;
    }
    return value;
  }

  void counted_repetition() {
    size_t begin = i_;
    // The argument is checked before the braces are read, so a bare `{3}` at the start is refused
    // at its `{`.
    Piece* piece = repeated(begin, begin + 1);
    if (!piece) return;
    ++i_;
    std::optional<uint64_t> min = count(begin);
    if (!min) return;
    std::optional<uint64_t> max = min;
    bool unbounded = false;
    if (at(i_, ',')) {
      ++i_;
      size_t saved = i_;
      // The code looks past white space for a `}` to recognise `{n,}`; if none is found, it
      // rewinds and reads the upper count.
      for (;;) {  // `{n,}` may have white space before its `}`
        skip_verbose_space();
        CodePoint c = i_ < s_.size() ? next_code_point(s_, i_) : CodePoint{};
        if (!c.valid || !is_white_space(c.value)) break;
        i_ += c.length;
      }
      if (at(i_, '}')) {
        unbounded = true;
      } else {
        i_ = saved;
        max = count(begin);
        if (!max) return;
      }
    }
    if (!at(i_, '}')) {
      refuse("unclosed counted repetition", begin, i_ < s_.size() ? i_ + 1 : s_.size());
      return;
    }
    ++i_;
    // Both counts must fit in 32 bits, and a bounded repetition needs min no greater than max, so
    // `{3,2}` is refused. For `{n,}`, max stays equal to min.
    if (*min > kLargestCount || *max > kLargestCount || (!unbounded && *min > *max)) {
      refuse("invalid repetition size", begin, i_);
      return;
    }
    skip_verbose_space();
    bool lazy = at(i_, '?');
    if (lazy) ++i_;
    if (!room_to_group(*piece)) return;
    // An upper bound of -1 means no bound. When repeat_piece declines, the pattern is marked too
    // large instead of refused, and the main loop stops.
    if (!repeat_piece(*piece, *min, unbounded ? -1 : static_cast<int64_t>(*max), lazy, i_))
      too_large_ = true;
  }

  std::string_view s_;
  // i_ is a byte offset into s_, and every error span is measured in these byte offsets.
  size_t i_ = 0;
  Flags flags_;
  std::vector<Frame> frames_;
  std::set<std::string> names_;
  std::optional<CaseFolding> folding_;
  // Indexed by the PerlClass value and the unicode flag. Each set is filled on first use.
  std::optional<icu::UnicodeSet> perl_sets_[3][2];
  std::optional<RegexSyntaxError> error_;
  bool too_large_ = false;
};

}  // namespace

// Each call builds a fresh Translator, so no state carries over from one pattern to the next.
RegexTranslation translate_regex(std::string_view source) { return Translator(source).run(); }

}  // namespace vorkel
