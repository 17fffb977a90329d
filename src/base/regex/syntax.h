#pragma once

// Translates a pattern of the common regex syntax, the one of Rust's regex crate without
// look-around and backreferences, into the dialect RE2 reads. The translator parses the
// whole pattern and refuses what that syntax refuses. Every class, property and class set
// operation becomes one flat list of ranges computed with ICU (closed under case folding
// first where (?i) is on, then combined and negated), so RE2 never reads a class of its
// own; counts and nested repetitions RE2 would refuse are split into pieces it takes;
// verbose mode, Unicode mode and the word assertions are the translator's to apply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/word_boundary.h"

namespace vorkel {

// Groups and classes may nest at most this deep.
inline constexpr size_t kRegexNestLimit = 250;

// A refusal by the translator itself: a description and the byte range of the source
// pattern that caused it.
struct RegexSyntaxError {
  std::string description;
  size_t begin = 0;
  size_t end = 0;
};

struct RegexTranslation {
  // One source construct and where its rewritten form starts in `pattern`, in order, so
  // that an RE2 error fragment can be traced back to the source text.
  struct Segment {
    size_t out_begin;
    size_t source_begin;
    size_t source_end;
  };

  std::string pattern;
  std::vector<Segment> segments;
  // What each \b and \B of `pattern` stands for, in order. RE2 alone reads them as its ASCII
  // boundaries, which have the same program size; the search over marked text applies them.
  std::vector<WordAssertion> word_assertions;
  // The pattern is sure to exceed the size limit: split up, its repetitions alone would
  // take more instructions than the limit allows.
  bool too_large = false;
  std::optional<RegexSyntaxError> error;
};

RegexTranslation translate_regex(std::string_view source);

}  // namespace vorkel
