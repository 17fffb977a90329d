#include "base/regex/word_boundary.h"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/regex/char_sets.h"
#include "base/regex/tokens.h"
#include "base/regex/walk.h"
#include "base/text.h"

namespace vorkel {
namespace {

// The reserved characters: the escape first, then the markers. A marker's index is
// 5 * (what stands before the gap) + (what stands after it), each one of the sides below.
constexpr char kEscape = 0x01;
constexpr int kSides = 5;
constexpr int kEdge = 0;       // the start or the end of the text
constexpr int kLineFeed = 1;
constexpr int kAsciiWord = 2;  // a word character of ASCII
constexpr int kOtherWord = 3;  // a word character beyond ASCII
constexpr int kOther = 4;      // any other character, and bytes that are no UTF-8
constexpr int kMarkers = kSides * kSides;
constexpr int kReserved = 1 + kMarkers;

// The markers are 0x02-0x08 and 0x0E-0x1F, which leaves tab, line feed, vertical tab, form
// feed and carriage return to the text.
char32_t marker_character(int index) { return index < 7 ? 0x02 + index : 0x0E + (index - 7); }

bool is_reserved(char32_t c) { return (c >= 0x01 && c <= 0x08) || (c >= 0x0E && c <= 0x1F); }

// Position in the reserved list; the escape is followed by it as two digits.
int reserved_index(char32_t c) {
  if (c == static_cast<char32_t>(kEscape)) return 0;
  return 1 + static_cast<int>(c <= 0x08 ? c - 0x02 : c - 0x0E + 7);
}
char32_t reserved_character(int index) { return index == 0 ? kEscape : marker_character(index - 1); }

constexpr std::string_view kAllMarkers = "[\\x02-\\x08\\x0E-\\x1F]";
// Class items for the reserved characters, to keep them out of a negated class.
constexpr std::string_view kReservedItems = "\\x01-\\x08\\x0E-\\x1F";

// A set of markers, bit `index` for the marker of that index.
using MarkerSet = uint32_t;
constexpr MarkerSet kEveryMarker = (MarkerSet{1} << kMarkers) - 1;

// What matches no character at all.
constexpr std::string_view kNothing = "[^\\x00-\\x{10FFFF}]";

// The markers whose sides pass `holds`.
template <typename Holds>
MarkerSet markers_where(Holds holds) {
  MarkerSet out = 0;
  for (int index = 0; index < kMarkers; ++index) {
    if (holds(index / kSides, index % kSides)) out |= MarkerSet{1} << index;
  }
  return out;
}

std::string marker_class(MarkerSet markers) {
  if (markers == 0) return std::string(kNothing);
  std::string out = "[";
  for (int index = 0; index < kMarkers; ++index) {
    if (markers & (MarkerSet{1} << index)) out += regex_code_point(marker_character(index));
  }
  return out + "]";
}

bool word_assertion_holds(WordAssertion word, int before_side, int after_side) {
  using W = WordAssertion;
  bool ascii = word >= W::AsciiBoundary;
  auto is_word = [&](int side) { return side == kAsciiWord || (!ascii && side == kOtherWord); };
  bool before = is_word(before_side), after = is_word(after_side);
  switch (word) {
    case W::Boundary: case W::AsciiBoundary: return before != after;
    case W::NotBoundary: return before == after;
    case W::Start: case W::AsciiStart: return !before && after;
    case W::End: case W::AsciiEnd: return before && !after;
    case W::StartHalf: case W::AsciiStartHalf: return !before;
    case W::EndHalf: case W::AsciiEndHalf: return !after;
  }
  return false;
}

MarkerSet assertion_markers(RegexToken::Assertion assertion, bool multi_line, WordAssertion word) {
  using A = RegexToken::Assertion;
  return markers_where([&](int before, int after) {
    switch (assertion) {
      case A::TextStart: return before == kEdge;
      case A::LineStart: return multi_line ? before <= kLineFeed : before == kEdge;
      case A::TextEnd: return after == kEdge;
      case A::LineEnd: return multi_line ? after <= kLineFeed : after == kEdge;
      case A::WordBoundary:
      case A::NotWordBoundary: return word_assertion_holds(word, before, after);
    }
    return false;
  });
}

// The two digits that follow the escape for the reserved character of `index`.
std::string escape_digits(int index) {
  return {static_cast<char>('0' + index / 10), static_cast<char>('0' + index % 10)};
}

// Most assertions a match path meets in one gap, as an upper bound: nothing, or the
// assertions passed before the first consumed character (first), after the last (last),
// between two (inner), or on a path that consumes nothing (empty).
struct Gaps {
  static constexpr int64_t kNone = INT64_MIN / 4;
  int64_t empty = kNone, first = kNone, last = kNone, inner = kNone;

  static Gaps nothing() { return {0, kNone, kNone, kNone}; }
  static Gaps character() { return {kNone, 0, 0, kNone}; }
  static Gaps assertion() { return {1, kNone, kNone, kNone}; }
  static Gaps no_path() { return {kNone, kNone, kNone, kNone}; }
};

int64_t plus(int64_t a, int64_t b) { return a == Gaps::kNone || b == Gaps::kNone ? Gaps::kNone : a + b; }

Gaps concat(const Gaps& a, const Gaps& b) {
  return {plus(a.empty, b.empty), std::max(a.first, plus(a.empty, b.first)),
          std::max(b.last, plus(a.last, b.empty)),
          std::max({a.inner, b.inner, plus(a.last, b.first)})};
}

Gaps either(const Gaps& a, const Gaps& b) {
  return {std::max(a.empty, b.empty), std::max(a.first, b.first), std::max(a.last, b.last),
          std::max(a.inner, b.inner)};
}

// A shortest path through a loop goes round it at most once between two characters.
Gaps star(const Gaps& a) {
  return {std::max<int64_t>(0, a.empty), a.first, a.last, std::max(a.inner, plus(a.last, a.first))};
}

// As RE2 expands it: `min` copies, then a star or `max - min` optional copies.
Gaps repeat(const Gaps& a, int64_t min, int64_t max) {
  Gaps out = Gaps::nothing();
  for (int64_t i = 0; i < min; ++i) out = concat(out, a);
  if (max < 0) return concat(out, star(a));
  Gaps optional = either(a, Gaps::nothing());
  for (int64_t i = min; i < max; ++i) out = concat(out, optional);
  return out;
}

// A piece of an alternative being rewritten. A piece that consumes characters is kept as its
// rewritten text; one that consumes none (an assertion, or a group or repetition of nothing
// else) as the markers where it holds. The assertions met between two characters are all
// tested at one gap, whose copies all carry the same marker: a run of them holds where each
// holds, however it is grouped or repeated, and is written as one class that takes one copy.
struct Piece {
  enum class Kind : uint8_t { Consuming, Asserting, Flags };
  Kind kind = Kind::Consuming;
  std::string text;  // Consuming and Flags
  Gaps gaps;         // Consuming
  MarkerSet holds = kEveryMarker;  // Asserting
  bool single = true;  // the text takes a repetition as a whole
};

// The run of asserting pieces `holds`, written out as one class.
void add_run(MarkerSet holds, std::string& text, Gaps& gaps) {
  if (holds == kEveryMarker) return;  // holds anywhere: tests nothing
  text += marker_class(holds);
  gaps = concat(gaps, holds == 0 ? Gaps::no_path() : Gaps::assertion());
}

// An alternative, from its pieces.
Piece join_pieces(const std::vector<Piece>& pieces) {
  Piece out;
  out.gaps = Gaps::nothing();
  std::optional<MarkerSet> run;
  bool consumes = false;
  for (const Piece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Kind::Flags:
        out.text += piece.text;
        break;
      case Piece::Kind::Asserting:
        run = run.value_or(kEveryMarker) & piece.holds;
        break;
      case Piece::Kind::Consuming:
        if (run) add_run(*run, out.text, out.gaps);
        run.reset();
        consumes = true;
        out.text += piece.text;
        out.gaps = concat(out.gaps, piece.gaps);
        break;
    }
  }
  if (!consumes) {
    out.kind = Piece::Kind::Asserting;
    out.holds = run.value_or(kEveryMarker);
  }
  if (run) add_run(*run, out.text, out.gaps);
  return out;
}

// A group, or the whole pattern, from its alternatives.
Piece join_alternatives(std::string_view open, const std::vector<Piece>& alternatives) {
  Piece out;
  out.kind = Piece::Kind::Asserting;
  out.holds = 0;
  for (const Piece& alternative : alternatives) {
    if (alternative.kind != Piece::Kind::Asserting) out.kind = Piece::Kind::Consuming;
    out.holds |= alternative.holds;
  }
  if (out.kind == Piece::Kind::Asserting) return out;
  out.text = open;
  out.gaps = alternatives.front().gaps;
  for (size_t k = 0; k < alternatives.size(); ++k) {
    if (k > 0) {
      out.text += "|";
      out.gaps = either(out.gaps, alternatives[k].gaps);
    }
    out.text += alternatives[k].text;
  }
  if (!open.empty()) out.text += ")";
  return out;
}

// One group of the pattern being rewritten.
struct Frame {
  std::string open;  // as rewritten; empty for the whole pattern
  std::vector<Piece> alternatives;  // the finished ones
  std::vector<Piece> pieces;        // of the alternative being read

  void finish_alternative() {
    alternatives.push_back(join_pieces(pieces));
    pieces.clear();
  }
  Piece close() {
    finish_alternative();
    return join_alternatives(open, alternatives);
  }
  // The piece a repetition applies to, which the walk gives every repetition: RE2 repeats
  // what comes before a (?flags).
  Piece& last() {
    auto it = pieces.rbegin();
    while (it->kind == Piece::Kind::Flags) ++it;
    return *it;
  }
};

// A repetition of a piece that consumes nothing holds where the piece holds, since passing
// it again at the same gap tests the same again, or anywhere when it may be passed no times.
void apply_repeat(Piece& piece, const RegexToken& token) {
  if (piece.kind == Piece::Kind::Asserting) {
    if (token.min == 0) piece.holds = kEveryMarker;
    return;
  }
  if (!piece.single) piece.text = "(?:" + piece.text + ")";
  piece.text += token.text;
  piece.single = true;
  piece.gaps = repeat(piece.gaps, token.min, token.max);
}

class Rewriter {
 public:
  explicit Rewriter(const std::vector<WordAssertion>& assertions) : assertions_(assertions) {}

  MarkedPattern run(std::string_view pattern) {
    Piece whole = walk_regex_groups(pattern, *this).close();
    if (whole.kind == Piece::Kind::Asserting) {
      whole.gaps = Gaps::nothing();
      add_run(whole.holds, whole.text, whole.gaps);
    }
    const Gaps& gaps = whole.gaps;
    int64_t copies =
        std::max({int64_t{1}, plus(gaps.empty, 1), plus(gaps.first, 1), gaps.inner, gaps.last});
    MarkedPattern out;
    // A match starts at the start of the text or just after a marker, never inside the
    // escape of a reserved character.
    out.pattern = "(?:\\A|" + std::string(kAllMarkers) + ")(?:" + whole.text + ")";
    out.marker_copies = static_cast<size_t>(copies);
    return out;
  }

  // The walk over the pattern's groups, which rewrites each group in its frame.
  using Group = Frame;

  void open(const RegexNode& node, Frame& inner) { inner.open = node.token.text; }

  void close(Frame& inner, Frame& outer) { outer.pieces.push_back(inner.close()); }

  void add(const RegexNode& node, Frame& frame) {
    const RegexToken& token = node.token;
    switch (token.kind) {
      case RegexToken::Kind::Literal:
        frame.pieces.push_back(atom(literal(token.code_point)));
        break;
      case RegexToken::Kind::Class:
        frame.pieces.push_back(atom(set(token.text, node.flags)));
        break;
      case RegexToken::Kind::Assertion: {
        Piece piece;
        piece.kind = Piece::Kind::Asserting;
        WordAssertion word = token.assertion == RegexToken::Assertion::NotWordBoundary
                                 ? WordAssertion::NotBoundary
                                 : WordAssertion::Boundary;
        if ((token.assertion == RegexToken::Assertion::WordBoundary ||
             token.assertion == RegexToken::Assertion::NotWordBoundary) &&
            next_assertion_ < assertions_.size()) {
          word = assertions_[next_assertion_++];
        }
        piece.holds = assertion_markers(token.assertion, (node.flags & kMultiLine) != 0, word);
        frame.pieces.push_back(piece);
        break;
      }
      case RegexToken::Kind::Repeat:
        apply_repeat(frame.last(), token);
        break;
      case RegexToken::Kind::Bar:
        frame.finish_alternative();
        break;
      case RegexToken::Kind::Flags: {
        Piece piece;
        piece.kind = Piece::Kind::Flags;
        piece.text = token.text;
        frame.pieces.push_back(piece);
        break;
      }
      case RegexToken::Kind::Open:  // groups are the walk's to open and close
      case RegexToken::Kind::Close:
        break;
    }
  }

 private:
  // What an atom matches in the marked text: `plain` over characters other than the
  // reserved ones, and `reserved` (indices into the reserved list) written escaped.
  struct Atom {
    std::string plain;
    std::vector<int> reserved;
  };

  // An atom first skips what is left of the markers before its character.
  static Piece atom(const Atom& a) {
    std::vector<std::string> choices;
    if (!a.plain.empty()) choices.push_back(a.plain);
    if (!a.reserved.empty())
      choices.push_back(regex_code_point(kEscape) + escaped_indices(a.reserved));
    // A class that matches nothing keeps matching nothing.
    if (choices.empty()) choices.push_back(std::string(kNothing));
    Piece piece;
    piece.gaps = Gaps::character();
    piece.single = false;
    piece.text = std::string(kAllMarkers) + "*";
    if (choices.size() == 1) {
      piece.text += choices.front();
    } else {
      piece.text += "(?:" + choices[0] + "|" + choices[1] + ")";
    }
    return piece;
  }

  // The two digits of any of `indices` (ascending), as `(?:0[34567]|1[05])`, or of any
  // reserved character at all as `[0-2][0-9]`: no other digits follow an escape.
  static std::string escaped_indices(const std::vector<int>& indices) {
    if (indices.size() == static_cast<size_t>(kReserved)) return "[0-2][0-9]";
    std::string out = "(?:";
    for (int tens = 0; tens <= (kReserved - 1) / 10; ++tens) {
      std::string units;
      for (int index : indices)
        if (index / 10 == tens) units += static_cast<char>('0' + index % 10);
      if (units.empty()) continue;
      if (out.size() > 3) out += "|";
      out += static_cast<char>('0' + tens);
      out += units.size() == 1 ? units : "[" + units + "]";
    }
    return out + ")";
  }

  static Atom literal(char32_t c) {
    Atom a;
    if (is_reserved(c)) {
      a.reserved.push_back(reserved_index(c));
    } else {
      a.plain = regex_code_point(c);
    }
    return a;
  }

  // `.`, a bracket class, or a class escape.
  Atom set(std::string_view text, uint8_t flags) {
    Atom a;
    if (text == ".") {
      a.plain = (flags & kDotNewline) ? "[^" + std::string(kReservedItems) + "]"
                                      : "[^\\n" + std::string(kReservedItems) + "]";
      for (int k = 0; k < kReserved; ++k) a.reserved.push_back(k);
      return a;
    }
    std::string bracket = text.front() == '[' ? std::string(text) : "[" + std::string(text) + "]";
    a.reserved = reserved_matches(bracket);
    RegexClass parsed = read_regex_class(bracket);
    if (parsed.negated) {
      std::string items;
      for (const RegexClassItem& item : parsed.items) items += item_text(item);
      a.plain = "[^" + std::string(kReservedItems) + items + "]";
    } else if (a.reserved.empty()) {
      a.plain = bracket;
    } else {
      a.plain = without_reserved(parsed);
    }
    return a;
  }

  static std::string item_text(const RegexClassItem& item) {
    if (item.kind == RegexClassItem::Kind::Set) return std::string(item.text);
    return regex_class_range(item.first, item.last);
  }

  // A positive class that matches reserved characters, rebuilt without them: its ranges
  // cut around them, and each named set as the negation of its complement and them. Case
  // folding, if on, is applied to every part alike and adds no reserved character.
  static std::string without_reserved(const RegexClass& parsed) {
    std::string ranges;
    std::vector<std::string> parts;
    for (const RegexClassItem& item : parsed.items) {
      if (item.kind == RegexClassItem::Kind::Set) {
        parts.push_back("[^" + complement_set_text(item.text) + std::string(kReservedItems) + "]");
        continue;
      }
      char32_t low = item.first;
      while (low <= item.last) {
        if (is_reserved(low)) {
          ++low;
          continue;
        }
        char32_t high = low;
        while (high < item.last && !is_reserved(high + 1)) ++high;
        ranges += regex_class_range(low, high);
        low = high + 1;
      }
    }
    if (!ranges.empty()) parts.insert(parts.begin(), "[" + ranges + "]");
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) out += "|";
      out += parts[k];
    }
    return parts.size() > 1 ? "(?:" + out + ")" : out;
  }

  // The reserved characters a class matches, asked of RE2 itself. No character folds into
  // or out of the reserved set, so the flags do not matter.
  std::vector<int> reserved_matches(const std::string& bracket) {
    auto known = cache_.find(bracket);
    if (known != cache_.end()) return known->second;
    RE2::Options options;
    options.set_log_errors(false);
    RE2 re(bracket, options);
    std::vector<int> matched;
    for (int k = 0; k < kReserved; ++k) {
      char c = static_cast<char>(reserved_character(k));
      if (re.ok() && RE2::FullMatch(std::string_view(&c, 1), re)) matched.push_back(k);
    }
    cache_.emplace(bracket, matched);
    return matched;
  }

  std::map<std::string, std::vector<int>> cache_;
  const std::vector<WordAssertion>& assertions_;
  size_t next_assertion_ = 0;
};

}  // namespace

MarkedPattern mark_pattern(std::string_view pattern, const std::vector<WordAssertion>& assertions) {
  return Rewriter(assertions).run(pattern);
}

std::string mark_text(std::string_view text, size_t copies) {
  // Room for the worst case: three bytes for every byte (a reserved character escaped), and
  // the markers.
  std::string out(3 * text.size() + (text.size() + 1) * copies, '\0');
  char* at = out.data();
  int before = kEdge;
  size_t i = 0;
  for (;;) {
    bool at_end = i >= text.size();
    CodePoint c = at_end ? CodePoint{} : next_code_point(text, i);
    // Bytes that are no UTF-8 are no word character.
    int after = at_end             ? kEdge
                : !c.valid         ? kOther
                : c.value == '\n'  ? kLineFeed
                : c.value < 0x80   ? (is_word_byte(static_cast<char>(c.value)) ? kAsciiWord : kOther)
                : is_word_character(c.value) ? kOtherWord
                                             : kOther;
    char marker = static_cast<char>(marker_character(kSides * before + after));
    for (size_t k = 0; k < copies; ++k) *at++ = marker;
    if (at_end) break;
    size_t next = i + c.length;
    if (is_reserved(c.value)) {
      *at++ = kEscape;
      for (char digit : escape_digits(reserved_index(c.value))) *at++ = digit;
    } else {
      for (size_t k = i; k < next; ++k) *at++ = text[k];
    }
    before = after;
    i = next;
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

}  // namespace vorkel
