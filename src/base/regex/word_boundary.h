#pragma once

// Unicode word boundaries on top of RE2, whose \b and \B know only ASCII word characters and
// which has no look-around to build them from. The searched text is marked instead: every
// gap between characters, and both ends, gets a run of copies of a marker character that
// records what stands on either side: the start or end of the text, a line feed, an ASCII
// word character, another word character, or any other character.
// The pattern is rewritten to match the marked text: each assertion consumes one marker copy
// of a kind for which it holds, each character-consuming atom first skips what is left of
// the gap's markers. Markers and the escape character come from a reserved set of ASCII
// control characters; a text character from that set is written as the escape and two
// digits, so it is never read as a marker. The search stays one linear-time RE2 search.
//
// A path between two consumed characters never needs to pass one assertion twice, so a gap
// needs no more copies than the most assertions such a path can meet, plus the one that
// starts an unanchored match in the middle of the text. Assertions with nothing consumed
// between them all test the same gap, so such a run, repeated or grouped as it may be, is
// rewritten as one assertion: \b{1000} needs one copy, not a thousand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// What a word assertion tests, on Unicode word characters (\w) or ASCII ones.
enum class WordAssertion : uint8_t {
  Boundary,         // \b
  NotBoundary,      // \B
  Start,            // \< or \b{start}: no word character before, one after
  End,              // \> or \b{end}: one before, none after
  StartHalf,        // \b{start-half}: no word character before
  EndHalf,          // \b{end-half}: none after
  AsciiBoundary,    // the same with ASCII word characters, as (?-u) reads them
  AsciiStart,
  AsciiEnd,
  AsciiStartHalf,
  AsciiEndHalf,
};

struct MarkedPattern {
  std::string pattern;  // for RE2, to search the marked text with
  // Not capped here: the marked text grows with it, which is for the caller to judge.
  size_t marker_copies = 1;
};

// The rewrite of a pattern that RE2 accepted. Each \b or \B of it, in order, stands for
// the next of `assertions`; past their end, for the Unicode \b or \B.
MarkedPattern mark_pattern(std::string_view pattern, const std::vector<WordAssertion>& assertions);

// The text marked for a rewritten pattern that needs `copies` markers per gap.
std::string mark_text(std::string_view text, size_t copies);

}  // namespace vorkel
