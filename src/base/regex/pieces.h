#pragma once

// The rewritten form of the parts of a pattern, as the translator builds it up: each part's
// RE2 text with what RE2 will make of it, joined into alternatives and groups, and repeated
// within RE2's limits on counts.

#include <unicode/uniset.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/syntax.h"
#include "base/regex/word_boundary.h"

namespace vorkel {

struct Piece {
  std::string text;
  std::vector<RegexTranslation::Segment> segments;  // out_begin relative to `text`
  std::vector<WordAssertion> word_assertions;       // of each \b and \B in `text`, in order
  // The largest product of the counts of RE2 repetitions nested in the text, as RE2 checks it.
  uint64_t product = 1;
  // At least as many instructions as RE2 compiles the text to: every character-consuming
  // atom on the longest path through it that passes no loop twice takes one of its own.
  uint64_t least_instructions = 0;
  bool consumes = false;  // holds an atom that consumes a character
  bool atom = true;       // a repetition may follow the text as it is
  bool flags = false;     // a (?flags) alone: nothing to repeat
  size_t depth = 0;       // groups nested in the text
  size_t begin = 0, end = 0;  // the source it stands for

  void append(const Piece& other);
};

// A piece of `text` for the source bytes [begin, end), consuming nothing.
Piece text_piece(std::string text, size_t begin, size_t end);
// The same for a character-consuming atom.
Piece atom_piece(std::string text, size_t begin, size_t end);

// The pieces of one alternative joined; `at` is where an empty one stands in the source.
Piece concatenation(const std::vector<Piece>& items, size_t at);
// Alternatives joined with `|`.
Piece alternation(const std::vector<Piece>& alternatives);
// `inner` in a group that opens with `open`, with the source ranges of its parentheses.
Piece grouped(std::string_view open, const Piece& inner, size_t open_begin, size_t open_end,
              size_t close_begin, size_t close_end);

// A character written for RE2: letters, digits, `_` and characters beyond ASCII as they
// are, everything else as an escape.
std::string literal_text(char32_t c);
// A set as a class of ranges; one that matches nothing for the empty set.
std::string class_text(const icu::UnicodeSet& set);

// `piece` followed by `*`, `+` or `?` (lazy with a `?` after), up to source byte `end`.
void repeat_piece(Piece& piece, char op, bool lazy, size_t end);
// `piece{min,max}` (max -1 for none) as RE2 takes it: as it is where RE2 accepts the counts,
// else a run of repetitions that each stay within RE2's limits and together match the same
// texts. False, with the piece left as it was, when the run would be sure to exceed the size
// limit.
bool repeat_piece(Piece& piece, uint64_t min, int64_t max, bool lazy, size_t end);

}  // namespace vorkel
