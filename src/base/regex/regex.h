#pragma once

// Regular expressions for query values and path patterns: one engine, one set of settings.
// A compiled pattern is immutable and may be searched from many threads at once.

#include <re2/re2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// A compiled pattern. One with word assertions (\b, \B, \<, \>, \b{start} and the like) is
// searched over marked text, where they follow the word characters of \w (see
// word_boundary.h); any other is searched as it is.
struct CompiledRegex {
  CompiledRegex(const std::string& pattern, const RE2::Options& options, size_t marker_copies)
      : program(pattern, options), marker_copies(marker_copies) {}

  RE2 program;
  // Marker copies per gap of the marked text; 0 when the text is searched unmarked.
  size_t marker_copies;
};

using Regex = std::shared_ptr<const CompiledRegex>;

// Compiles `pattern`, in the common syntax of linear-time engines (see syntax.h), with its
// defaults (Unicode-aware, case-sensitive, `^`/`$` only at the ends of the text, `.` not
// matching a line feed, compiled size limit 10485760 bytes, nesting depth 250) or returns
// the error text: "regex parse error:" with the pattern and carets under
// the faulty part, or "Compiled regex exceeds size limit of 10485760 bytes.", also for a
// pattern with word boundaries too large to search over marked text.
Result<Regex> compile_regex(std::string_view pattern);

// The search of a pattern with word boundaries, over the marked text.
bool search_marked(const CompiledRegex& regex, std::string_view text);

// Unanchored search: true when the pattern matches anywhere in `text`.
inline bool regex_search(const CompiledRegex& regex, std::string_view text) {
  if (regex.marker_copies == 0) return RE2::PartialMatch(text, regex.program);
  return search_marked(regex, text);
}

// The pattern that matches exactly `text`.
std::string escape_regex(std::string_view text);

}  // namespace vorkel
