#pragma once

// Rewrites a pattern of the common regex syntax into the dialect RE2 reads, so that the
// constructs where RE2 differs mean what users expect: \d, \s, \w and their negations are
// Unicode-aware, `(?<name>...)` names a group, and class set operations or nested classes,
// which RE2 would silently read as plain characters, are refused. Everything else passes
// through unchanged for RE2 to accept or refuse.

#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel {

// The general categories of the word characters \w stands for: letters, marks, decimal digits
// and connector punctuation.
inline constexpr uint32_t kWordCategories =
    U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;

// A refusal by the translator itself: a description and the byte range of the source
// pattern that caused it.
struct RegexSyntaxError {
  std::string description;
  size_t begin = 0;
  size_t end = 0;
};

struct RegexTranslation {
  // One source construct and where its rewritten form starts in `pattern`. Segments are in
  // order and cover `pattern` without gaps, so an RE2 error fragment can be traced back to
  // the source text.
  struct Segment {
    size_t out_begin;
    size_t source_begin;
    size_t source_end;
    bool in_class;
  };

  std::string pattern;
  std::vector<Segment> segments;
  // Source offsets of the groups still open at the end, innermost last.
  std::vector<size_t> open_groups;
  // Source offset of the first `)` that closes no group.
  std::optional<size_t> stray_close;
  std::optional<RegexSyntaxError> error;
};

RegexTranslation translate_regex(std::string_view source);

}  // namespace vorkel
