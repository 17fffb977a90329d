#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/regex/size_budget.h"
#include "base/regex/tokens.h"
#include "base/regex/word_boundary.h"

namespace vorkel {
namespace {

// The bound on the parse tree and the rewrite for word boundaries as they were when each read
// the pattern's tokens with a stack of frames of its own, kept word for word beside the shared
// walk to show that it changed nothing either computes.
namespace earlier_bound {

// RE2 keeps at most this many children in one node; a longer concatenation or alternation
// gets a level of nodes in between.
constexpr uint64_t kMaxChildren = 65535;

// The nodes RE2 puts above `children` concatenated or alternated ones.
uint64_t joining_nodes(uint64_t children) {
  if (children <= 1) return 0;
  if (children <= kMaxChildren) return 1;
  return 1 + (children + kMaxChildren - 1) / kMaxChildren;
}

// How an alternative begins: its first item, as far as RE2's factoring of alternatives can
// tell two apart.
struct Lead {
  bool empty = true;     // nothing: RE2 factors nothing out of an empty alternative
  bool literal = false;  // a character compared case-sensitively, not repeated
  char32_t code_point = 0;
  std::string_view text;  // the item's text; empty for a group, whose contents may vary
  uint8_t flags = 0;
  // It may be a string of several literal characters, from which factoring can take a part
  // and leave the alternative no smaller.
  bool long_string = false;
};

enum class Likeness : uint8_t { Different, Same, Unknown };

Likeness compare(const Lead& a, const Lead& b) {
  if (a.empty || b.empty) return Likeness::Different;
  if (a.literal && b.literal)
    return a.code_point == b.code_point ? Likeness::Same : Likeness::Different;
  if (!a.text.empty() && a.text == b.text && a.flags == b.flags) return Likeness::Same;
  return Likeness::Unknown;
}

// RE2 factors each run of neighbouring alternatives that begin alike: the common start goes
// in front of a new alternation of the rest. That adds a concatenation, the start and the new
// alternation (with its joining nodes); all else it does to a run removes nodes. An
// alternative of several nodes loses at least two nodes to it, so nested factoring pays for
// itself; only the outermost runs add. A run of alternatives known to begin alike is one
// run; where likeness is unknown, every pair of neighbours may be a run of its own.
// The exception is a common start taken from a longer string, which leaves the string one
// node: such nested factoring happens at most once fewer than there are alternatives in the
// run that begin with a long string, so each of them but the first pays for one.
constexpr uint64_t kFactoringNodes = 3;

// Whether RE2 keeps a literal character as one that joins its literal neighbours into one
// string node. Case folding makes a character with other cases a class, except an ASCII
// letter whose one other case is its ASCII pair; a character beyond ASCII is taken to have
// other cases, which can only count too many nodes.
bool joins_string(char32_t c, bool fold_case) {
  if (!fold_case) return true;
  if (c >= 0x80) return false;
  char32_t lower = c | 0x20;
  return lower != 'k' && lower != 's';  // K and S fold with the Kelvin and long s signs too
}

// One group being read. A run of literal characters in a concatenation is one node, as RE2
// joins them into a string, as long as their case folding is the same; the last one stands
// apart when a repetition follows, which applies to it alone.
struct Frame {
  bool capture = false;
  uint8_t flags = 0;
  // The alternatives read so far.
  uint64_t nodes = 0;
  uint64_t alternatives = 0;
  Lead previous_lead;
  uint64_t same_run = 0;  // neighbouring alternatives so far known to begin alike
  // The alternative being read.
  uint64_t branch_nodes = 0;
  uint64_t items = 0;
  uint64_t last_item = 0;
  Lead lead;
  // The literal characters joined into the last item, and their case folding.
  uint64_t string_length = 0;
  bool string_folds = false;

  void add_item(uint64_t item_nodes, const Lead& item_lead) {
    branch_nodes += item_nodes;
    ++items;
    last_item = item_nodes;
    string_length = 0;
    if (items == 1) lead = item_lead;
  }

  // Joins a literal character to the string that ends the alternative, if there is one.
  bool extend_string(bool fold_case) {
    if (string_length == 0 || string_folds != fold_case) return false;
    ++string_length;
    if (items == 1) lead.long_string = true;
    return true;
  }

  // Before a repetition: the string's last character becomes an item of its own.
  void split_string() {
    if (string_length < 2) return;
    --string_length;
    if (items == 1) lead.long_string = string_length >= 2;
    ++branch_nodes;
    ++items;
    last_item = 1;
  }

  void finish_alternative() {
    // An empty alternative is one empty-match node.
    nodes += branch_nodes + (items == 0 ? 1 : joining_nodes(items));
    Likeness likeness = alternatives > 0 ? compare(previous_lead, lead) : Likeness::Different;
    if (likeness == Likeness::Same) {
      ++same_run;
      if (same_run == 2) {
        nodes += kFactoringNodes + 1;
      } else if ((same_run - 1) % kMaxChildren == 0) {
        ++nodes;
      }
    } else {
      same_run = 1;
      if (likeness == Likeness::Unknown) nodes += kFactoringNodes;
    }
    if (likeness != Likeness::Different && lead.long_string) nodes += kFactoringNodes;
    previous_lead = lead;
    ++alternatives;
    branch_nodes = items = last_item = string_length = 0;
    lead = Lead{};
  }

  uint64_t close() {
    finish_alternative();
    return nodes + joining_nodes(alternatives) + (capture ? 1 : 0);
  }
};


RegexTreeBound bound_regex_tree(std::string_view pattern) {
  RegexTreeBound bound;
  std::vector<Frame> frames(1);
  RegexTokenReader reader(pattern);
  RegexToken token;
  auto close_group = [&] {
    uint64_t group = frames.back().close();
    bool capture = frames.back().capture;
    frames.pop_back();
    Lead lead;
    lead.empty = false;
    // RE2 joins the literal characters of a group that captures nothing into the strings
    // around it.
    lead.long_string = !capture;
    frames.back().add_item(group, lead);
  };
  while (reader.next(token)) {
    Frame& frame = frames.back();
    switch (token.kind) {
      case RegexToken::Kind::Literal:
      case RegexToken::Kind::Class:
      case RegexToken::Kind::AnyByte:
      case RegexToken::Kind::Assertion: {
        bool literal = token.kind == RegexToken::Kind::Literal;
        bool fold_case = (frame.flags & kFoldCase) != 0;
        bool joins = literal && joins_string(token.code_point, fold_case);
        if (joins && frame.extend_string(fold_case)) break;
        Lead lead;
        lead.empty = false;
        lead.literal = literal && !fold_case;
        lead.code_point = token.code_point;
        lead.text = token.text;
        lead.flags = frame.flags;
        frame.add_item(1, lead);
        if (joins) {
          frame.string_length = 1;
          frame.string_folds = fold_case;
        }
        break;
      }
      case RegexToken::Kind::Repeat:
        if (frame.items == 0) break;  // RE2 refuses it
        frame.split_string();
        frame.string_length = 0;
        ++frame.branch_nodes;
        ++frame.last_item;
        if (frame.items == 1 && !frame.lead.text.empty()) {
          // The alternative now begins with the repetition.
          const char* begin = frame.lead.text.data();
          frame.lead.text = std::string_view(begin, token.text.data() + token.text.size() - begin);
          frame.lead.literal = false;
        }
        if (token.min >= 2 || token.max >= 2)
          bound.counted_repeat = std::max(bound.counted_repeat, frame.last_item);
        break;
      case RegexToken::Kind::Bar:
        frame.finish_alternative();
        break;
      case RegexToken::Kind::Flags:
        frame.flags = apply_flags(frame.flags, token);
        break;
      case RegexToken::Kind::Open: {
        Frame inner;
        inner.capture = token.capture;
        inner.flags = apply_flags(frame.flags, token);
        frames.push_back(inner);
        break;
      }
      case RegexToken::Kind::Close:
        if (frames.size() > 1) close_group();  // else RE2 refuses it
        break;
    }
  }
  while (frames.size() > 1) close_group();
  bound.nodes = frames.back().close();
  return bound;
}

}  // namespace earlier_bound

namespace earlier_marks {

// The reserved characters: the escape first, then the markers. A marker's index is
// 9 * (word boundary) + 3 * start + end, where start is 2 at the start of the text, 1 after a
// line feed, else 0, and end is 2 at the end of the text, 1 before a line feed, else 0.
constexpr char kEscape = 0x01;
constexpr char kFirstMarker = 0x0E;
constexpr int kMarkers = 18;
constexpr int kReserved = 1 + kMarkers;

bool is_reserved(char32_t c) {
  return c == kEscape || (c >= kFirstMarker && c < static_cast<char32_t>(kFirstMarker + kMarkers));
}

// Position in the reserved list; the escape is followed by it as two digits.
int reserved_index(char32_t c) { return c == kEscape ? 0 : static_cast<int>(c - kFirstMarker) + 1; }
char32_t reserved_character(int index) { return index == 0 ? kEscape : kFirstMarker + index - 1; }

constexpr std::string_view kAllMarkers = "[\\x0E-\\x1F]";
// Class items for the reserved characters, to keep them out of a negated class.
constexpr std::string_view kReservedItems = "\\x01\\x0E-\\x1F";

// A set of markers, bit `index` for the marker of that index.
using MarkerSet = uint32_t;
constexpr MarkerSet kEveryMarker = (MarkerSet{1} << kMarkers) - 1;

// What matches no character at all.
constexpr std::string_view kNothing = "[^\\x00-\\x{10FFFF}]";

// The markers whose index passes `holds`.
template <typename Holds>
MarkerSet markers_where(Holds holds) {
  MarkerSet out = 0;
  for (int index = 0; index < kMarkers; ++index) {
    if (holds(index / 9 == 1, index / 3 % 3, index % 3)) out |= MarkerSet{1} << index;
  }
  return out;
}

std::string marker_class(MarkerSet markers) {
  if (markers == 0) return std::string(kNothing);
  std::string out = "[";
  for (int index = 0; index < kMarkers; ++index) {
    if (markers & (MarkerSet{1} << index)) out += regex_code_point(kFirstMarker + index);
  }
  return out + "]";
}

MarkerSet assertion_markers(RegexToken::Assertion assertion, bool multi_line) {
  using A = RegexToken::Assertion;
  if (assertion == A::LineStart) assertion = multi_line ? A::LineStart : A::TextStart;
  if (assertion == A::LineEnd) assertion = multi_line ? A::LineEnd : A::TextEnd;
  return markers_where([&](bool boundary, int start, int end) {
    switch (assertion) {
      case A::WordBoundary: return boundary;
      case A::NotWordBoundary: return !boundary;
      case A::TextStart: return start == 2;
      case A::LineStart: return start >= 1;
      case A::TextEnd: return end == 2;
      case A::LineEnd: return end >= 1;
    }
    return false;
  });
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
  uint8_t flags = 0;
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
  // The piece a repetition applies to: RE2 repeats what comes before a (?flags).
  Piece* last() {
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
      if (it->kind != Piece::Kind::Flags) return &*it;
    }
    return nullptr;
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
  std::optional<MarkedPattern> run(std::string_view pattern) {
    std::vector<Frame> frames(1);
    RegexTokenReader reader(pattern);
    RegexToken token;
    while (reader.next(token)) {
      Frame& frame = frames.back();
      switch (token.kind) {
        case RegexToken::Kind::AnyByte:
          return std::nullopt;
        case RegexToken::Kind::Literal:
          frame.pieces.push_back(atom(literal(token.code_point)));
          break;
        case RegexToken::Kind::Class:
          frame.pieces.push_back(atom(set(token.text, frame.flags)));
          break;
        case RegexToken::Kind::Assertion: {
          Piece piece;
          piece.kind = Piece::Kind::Asserting;
          piece.holds = assertion_markers(token.assertion, (frame.flags & kMultiLine) != 0);
          frame.pieces.push_back(piece);
          break;
        }
        case RegexToken::Kind::Repeat:
          if (Piece* last = frame.last()) apply_repeat(*last, token);  // else RE2 refuses it
          break;
        case RegexToken::Kind::Bar:
          frame.finish_alternative();
          break;
        case RegexToken::Kind::Flags: {
          Piece piece;
          piece.kind = Piece::Kind::Flags;
          piece.text = token.text;
          frame.pieces.push_back(piece);
          frame.flags = apply_flags(frame.flags, token);
          break;
        }
        case RegexToken::Kind::Open: {
          Frame inner;
          inner.open = token.text;
          inner.flags = apply_flags(frame.flags, token);
          frames.push_back(std::move(inner));
          break;
        }
        case RegexToken::Kind::Close: {
          if (frames.size() == 1) break;  // RE2 refuses it
          Piece group = frames.back().close();
          frames.pop_back();
          frames.back().pieces.push_back(std::move(group));
          break;
        }
      }
    }
    while (frames.size() > 1) {  // RE2 refuses these too
      Piece group = frames.back().close();
      frames.pop_back();
      frames.back().pieces.push_back(std::move(group));
    }
    Piece whole = frames.back().close();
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

  // The two digits of any of `indices` (ascending), as `(?:0[3-7]|1[05])`, or of any
  // reserved character at all as `[01][0-9]`: no other digits follow an escape.
  static std::string escaped_indices(const std::vector<int>& indices) {
    if (indices.size() == static_cast<size_t>(kReserved)) return "[01][0-9]";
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
};


std::optional<MarkedPattern> mark_pattern(std::string_view pattern) {
  return Rewriter().run(pattern);
}

}  // namespace earlier_marks

RE2::Options quiet() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// Both passes, now and before, on one pattern: the bound on any text, the rewrite on a
// pattern RE2 accepts, as it is only ever asked of those.
void expect_the_same(const std::string& pattern) {
  RegexTreeBound now = bound_regex_tree(pattern);
  RegexTreeBound before = earlier_bound::bound_regex_tree(pattern);
  EXPECT_EQ(now.nodes, before.nodes) << pattern;
  EXPECT_EQ(now.counted_repeat, before.counted_repeat) << pattern;
  if (!RE2(pattern, quiet()).ok()) return;
  std::optional<MarkedPattern> marked = mark_pattern(pattern);
  std::optional<MarkedPattern> marked_before = earlier_marks::mark_pattern(pattern);
  ASSERT_EQ(marked.has_value(), marked_before.has_value()) << pattern;
  if (!marked) return;
  EXPECT_EQ(marked->pattern, marked_before->pattern) << pattern;
  EXPECT_EQ(marked->marker_copies, marked_before->marker_copies) << pattern;
}

// What the walk mends and carries: stray and missing parentheses, repetitions of nothing,
// flags in and out of groups and across alternatives, repetitions after (?flags), strings
// that folding splits, runs of assertions, and what RE2 refuses.
TEST(RegexWalk, PassesComputeWhatTheyDidOnTheirOwnStacks) {
  const std::string cases[] = {
      "", "a", "a)b", "(a(b", "((", "))", ")a(", "*a", "a|*b", "(*a)", "(|+a)", "(?i)*a",
      "a(?i)*", "a(?i)(?-i)+b", "(a)*", "(?:a|)+", "a{2}{3}", "a**", "(?i)ak(?-i)ak",
      "(?i:k)K", "(?i:a(?-i)b|c)d", "(?m)^a$(?-m)^b$", "(?s:.).", "(?U)a*b", "x\\b\\By",
      "\\b(?:x?\\b){3}", "(?:\\b|^)+x", "x(?:\\b\\B)*y", "\\b{1000}x", "[^a]\\b",
      "[\\x01-\\x20]\\b", "(?i)[a-z\\pL]\\b\\d", "\\Q(a|\\E\\b", "\\C\\b", "a\\C", "\\C*\\b",
      "a|b|a|b", "ab|ac|ad", "(?P<n>a)(?P<m>\\b)", "(?P<n>a)|(?P<n>b)", "\u00e9\\b\u00e9*",
      "(?i)\u00e9k", "[a", "a{1001}", "(a{1000}){1000}", "(?:abc){2,}x{0,3}", "\\pL{2}|\\pN?",
  };
  for (const std::string& pattern : cases) expect_the_same(pattern);
}

// Patterns strung from pieces at random, most of them nonsense to RE2, some not.
TEST(RegexWalk, PassesComputeWhatTheyDidOnRandomPatterns) {
  const char* const pieces[] = {
      "a", "b", "k", "\u00e9", ".", "\\b", "\\B", "^", "$", "\\A", "\\z", "(", "(", ")", ")",
      "(?:", "(?i)", "(?-i)", "(?i:", "(?m)", "(?s:", "(?U)", "(?P<g>", "|", "|", "*", "+",
      "?", "*?", "{2}", "{0,3}", "{2,}", "[a-c]", "[^\\x01]", "\\pL", "\\d", "\\x{0E}", "\\C",
      "\\Qa(\\E",
  };
  std::mt19937 random(20220601);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 10);
  for (int k = 0; k < 2000; ++k) {
    std::string pattern;
    for (int n = length(random); n > 0; --n) pattern += pieces[piece(random)];
    expect_the_same(pattern);
  }
}


}  // namespace
}  // namespace vorkel
