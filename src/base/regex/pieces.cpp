/*
 * Builds the RE2 text of a translated pattern bottom-up from Piece values. text_piece and
 * atom_piece make leaves; concatenation, alternation and grouped join pieces through append, which
 * shifts source segments and merges the bookkeeping. repeat_piece wraps a piece in a repetition.
 * Each piece carries its nesting depth, the largest product of nested counts and a lower bound on
 * instructions. repeat_piece uses these to keep counts within RE2's limit of 1000, splitting a
 * large count into a run of smaller ones, or to refuse when the run is sure to exceed the size
 * limit.
 */
#include "base/regex/pieces.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <utility>

#include "base/regex/size_budget.h"
#include "base/regex/tokens.h"

namespace vorkel {
namespace {

// RE2 refuses a count above this, and counted repetitions nested so that the product of
// their counts is above it.
constexpr uint64_t kMaxCount = 1000;
// Matches no character at all: the class for an empty set, whose list of ranges would leave only
// the brackets.
constexpr std::string_view kNothing = "[^\\x00-\\x{10FFFF}]";

// Clamps at UINT64_MAX instead of wrapping, so a comparison with kMaxCount stays right: 2^33 times
// 2^32 gives UINT64_MAX, not 0.
uint64_t saturating_product(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

uint64_t saturating_sum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The piece's text as one atom a repetition can follow.
std::string operand(const Piece& piece) { return piece.atom ? piece.text : "(?:" + piece.text + ")"; }

// A negative max means no upper bound: (3, -1) gives "{3,}", (3, 3) gives "{3}" and (2, 5) gives
// "{2,5}".
std::string count_text(uint64_t min, int64_t max) {
  std::string out = "{" + std::to_string(min);
  if (max < 0) return out + ",}";
  if (static_cast<uint64_t>(max) != min) out += "," + std::to_string(max);
  return out + "}";
}

}  // namespace

// The offsets in `other`'s segments count from the start of its own text, so each is moved past
// the current text before that text grows. Siblings do not nest, so product and depth take the
// larger value. least_instructions is left for callers to combine.
void Piece::append(const Piece& other) {
  for (RegexTranslation::Segment segment : other.segments) {
    segment.out_begin += text.size();
    segments.push_back(segment);
  }
  text += other.text;
  word_assertions.insert(word_assertions.end(), other.word_assertions.begin(),
                         other.word_assertions.end());
  product = std::max(product, other.product);
  consumes = consumes || other.consumes;
  depth = std::max(depth, other.depth);
}

Piece text_piece(std::string text, size_t begin, size_t end) {
  Piece piece;
  piece.text = std::move(text);
  piece.segments.push_back({0, begin, end});
  piece.begin = begin;
  piece.end = end;
  return piece;
}

Piece concatenation(const std::vector<Piece>& items, size_t at) {
  Piece out;
  out.begin = out.end = at;
  if (!items.empty()) {
    out.begin = items.front().begin;
    out.end = items.back().end;
  }
  for (const Piece& item : items) {
    out.append(item);
    // Every item lies on the same path, so their least instruction counts add up.
    out.least_instructions = saturating_sum(out.least_instructions, item.least_instructions);
  }
  // Only a single atom stays one; a repetition after "ab" would repeat only the b.
  out.atom = items.size() == 1 && items.front().atom;
  return out;
}

// front() is read without a check, so `alternatives` must not be empty.
Piece alternation(const std::vector<Piece>& alternatives) {
  Piece out;
  out.begin = alternatives.front().begin;
  out.end = alternatives.back().end;
  for (size_t k = 0; k < alternatives.size(); ++k) {
    if (k > 0) out.text += "|";
    out.append(alternatives[k]);
    // A match takes one branch, so the bound is that of the costliest branch.
    out.least_instructions = std::max(out.least_instructions, alternatives[k].least_instructions);
  }
  out.atom = alternatives.size() == 1 && alternatives.front().atom;
  return out;
}

Piece grouped(std::string_view open, const Piece& inner, size_t open_begin, size_t open_end,
              size_t close_begin, size_t close_end) {
  // The opening text and ")" each become a segment of their own, which maps them back to their
  // parentheses.
  Piece out = text_piece(std::string(open), open_begin, open_end);
  out.append(inner);
  out.append(text_piece(")", close_begin, close_end));
  // append combines neither instruction counts nor nesting, so the group takes inner's count and
  // one level more than inner's depth.
  out.least_instructions = inner.least_instructions;
  out.depth = inner.depth + 1;
  out.begin = open_begin;
  out.end = close_end;
  out.consumes = inner.consumes;
  return out;
}


std::string literal_text(char32_t c) {
  // ASCII word characters pass through unchanged, other ASCII goes out as an escape and anything
  // beyond ASCII as raw UTF-8: '.' is escaped, 'é' becomes the bytes C3 A9.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
    return std::string(1, static_cast<char>(c));
  if (c < 0x80) return regex_code_point(c);
  std::string out;
  UChar32 u = static_cast<UChar32>(c);
  char buffer[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, u);
  out.append(buffer, static_cast<size_t>(length));
  return out;
}

std::string class_text(const icu::UnicodeSet& set) {
  if (set.isEmpty()) return std::string(kNothing);
  std::string out = "[";
  for (int32_t r = 0; r < set.getRangeCount(); ++r)
    out += regex_class_range(static_cast<char32_t>(set.getRangeStart(r)),
                             static_cast<char32_t>(set.getRangeEnd(r)));
  return out + "]";
}

Piece atom_piece(std::string text, size_t begin, size_t end) {
  Piece piece = text_piece(std::move(text), begin, end);
  piece.consumes = true;
  // Each consuming atom takes at least one instruction.
  piece.least_instructions = 1;
  return piece;
}

void repeat_piece(Piece& piece, char op, bool lazy, size_t end) {
  Piece out = piece;
  out.text = operand(piece) + op + (lazy ? "?" : "");
  // The operand is wrapped in a group only when the piece is not an atom, which adds one level. A
  // loop is passed once on the counted path, so least_instructions stays as it was.
  out.depth = piece.depth + (piece.atom ? 0 : 1);
  out.atom = false;
  out.end = end;
  out.segments.clear();
  out.segments.push_back({0, piece.begin, end});
  piece = std::move(out);
}

bool repeat_piece(Piece& piece, uint64_t min, int64_t max, bool lazy, size_t end) {
  // divisor is the count RE2 multiplies into the product: max when bounded, else min, so {3,}
  // counts as 3. copies is how many copies of the operand lie on the longest path: {0,} still
  // passes its loop once.
  uint64_t divisor = max < 0 ? min : static_cast<uint64_t>(max);
  uint64_t copies = max < 0 ? std::max<uint64_t>(min, 1) : static_cast<uint64_t>(max);
  // (?:a{50}){30} does not fit: 50 times 30 is 1500.
  bool fits = min <= kMaxCount && divisor <= kMaxCount &&
              saturating_product(piece.product, std::max<uint64_t>(divisor, 1)) <= kMaxCount;
  if (!fits && !piece.consumes) {
    // Assertions test one place: once is as often as many times, and a repetition that
    // may take none holds anywhere.
    if (min == 0) {
      piece.text = "(?:" + piece.text + ")?";
      ++piece.depth;
    }
    piece.atom = false;
    piece.end = end;
    return true;
  }
  std::string text = operand(piece);
  Piece out = piece;
  out.segments.clear();
  out.segments.push_back({0, piece.begin, end});
  // Depth rises only when operand() added a group.
  out.depth = piece.depth + (text.size() > piece.text.size() ? 1 : 0);
  out.atom = false;
  out.end = end;
  out.least_instructions = saturating_product(piece.least_instructions, copies);
  if (fits) {
    out.text = text + count_text(min, max) + (lazy ? "?" : "");
    if (divisor > 0) out.product = piece.product * divisor;
    piece = std::move(out);
    return true;
  }
  // out is a copy, so returning here leaves the piece as it was.
  if (out.least_instructions > kMaxRegexInstructions) {
    return false;
  }
  // The largest count per copy that, times the operand's own nested product, stays within 1000.
  uint64_t chunk = kMaxCount / piece.product;
  out.text.clear();
  // Each copy in the run holds the operand's \b and \B again, so they are listed again, once for
  // each copy in order.
  out.word_assertions.clear();
  // Each piece of the run repeats the operand's \b and \B.
  auto add = [&](std::string_view count) {
    out.text += text;
    out.text += count;
    out.word_assertions.insert(out.word_assertions.end(), piece.word_assertions.begin(),
                               piece.word_assertions.end());
  };
  // With product 1, a{2500,2600} becomes a{1000}a{1000}a{500}a{0,100}, and a{2500,} ends in a*
  // instead.
  for (uint64_t left = min; left > 0;) {
    uint64_t n = std::min(left, chunk);
    add(count_text(n, static_cast<int64_t>(n)));
    left -= n;
  }
  if (max < 0) {
    add("*");
  } else {
    for (uint64_t left = static_cast<uint64_t>(max) - min; left > 0;) {
      uint64_t n = std::min(left, chunk);
      add(count_text(0, static_cast<int64_t>(n)));
      left -= n;
    }
  }
  out.product = piece.product * chunk;
  piece = std::move(out);
  return true;
}

}  // namespace vorkel
