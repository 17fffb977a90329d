#include "base/regex/regex.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <re2/set.h>

#include "base/regex/size_budget.h"
#include "base/regex/syntax.h"
#include "base/regex/test_hooks.h"
#include "base/regex/word_boundary.h"
#include "base/text.h"

namespace vorkel {
namespace {

// RE2 grants the compiled program two thirds of max_mem.
constexpr int64_t kMaxMem = static_cast<int64_t>(kRegexSizeLimit) * 3 / 2;
// The rewrite for marked text makes a program a few times larger than the pattern's own,
// which alone is held to the size limit.
constexpr int64_t kMarkedMaxMem = kMaxMem * 8;
// The most marker copies per gap: the marked text, and the time to search it, grow with them.
constexpr size_t kMaxMarkerCopies = 16;

// Bytes that are not UTF-8 take one column for each maximal subpart, the U+FFFD that lossy
// text shows for it.
size_t count_chars(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += next_code_point(text, i).length) ++count;
  return count;
}

// Where in the source pattern RE2's complaint points. The translator refuses every pattern
// the syntax refuses, so RE2 can only refuse one for a limit of its own; it names the faulty
// fragment of the text it was given, the rewritten pattern, so the fragment is looked up there
// at the start of a rewritten construct and mapped back through the translation's segments.
std::pair<size_t, size_t> error_span(std::string_view source, const RegexTranslation& t,
                                     const RE2& regex) {
  const std::string& fragment = regex.error_arg();
  if (fragment.empty()) return {0, source.size()};
  for (size_t k = 0; k < t.segments.size(); ++k) {
    if (t.pattern.compare(t.segments[k].out_begin, fragment.size(), fragment) != 0) continue;
    size_t last = t.segments[k].out_begin + fragment.size() - 1;
    size_t m = k;
    while (m + 1 < t.segments.size() && t.segments[m + 1].out_begin <= last) ++m;
    return {t.segments[k].source_begin, std::max(t.segments[k].source_end, t.segments[m].source_end)};
  }
  return {0, source.size()};
}

// RE2's error text is "description: fragment"; the carets stand in for the fragment.
std::string error_description(const RE2& regex) {
  std::string text = regex.error();
  std::string suffix = ": " + regex.error_arg();
  if (!regex.error_arg().empty() && text.size() > suffix.size() &&
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
    text.resize(text.size() - suffix.size());
  }
  return text;
}

std::string size_limit_error() {
  return "Compiled regex exceeds size limit of " + std::to_string(kRegexSizeLimit) + " bytes.";
}

// Whether RE2 would give up walking the pattern's parse tree, and write to standard error
// doing so. Such a pattern fails as too large, unless it does not parse at all: that is
// asked of RE2's parser alone (through a set, which parses without walking), for the error
// to stay RE2's own.
bool exceeds_walk_budget(const std::string& pattern, const RE2::Options& options) {
  RegexTreeBound bound = bound_regex_tree(pattern);
  // This walk happens while parsing, so the question cannot be asked of RE2.
  if (bound.counted_repeat > kRegexWalkBudget) return true;
  if (bound.nodes <= kRegexWalkBudget) return false;
  RE2::Set set(options, RE2::UNANCHORED);
  return set.Add(pattern, nullptr) >= 0;
}

}  // namespace

RE2::Options regex_engine_options() {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMaxMem);
  return options;
}

std::string regex_parse_error(std::string_view pattern, size_t begin, size_t end,
                              std::string_view description) {
  begin = std::min(begin, pattern.size());
  end = std::min(std::max(end, begin), pattern.size());
  size_t indent = count_chars(pattern.substr(0, begin));
  size_t width = std::max<size_t>(1, count_chars(pattern.substr(begin, end - begin)));
  std::string out = "regex parse error:\n    ";
  out += pattern;
  out += "\n    ";
  out.append(indent, ' ');
  out.append(width, '^');
  out += "\nerror: ";
  out += description;
  return out;
}

Result<Regex> compile_regex(std::string_view pattern) {
  RegexTranslation translation = translate_regex(pattern);
  if (translation.error) {
    const RegexSyntaxError& e = *translation.error;
    return fail(regex_parse_error(pattern, e.begin, e.end, e.description));
  }
  if (translation.too_large) return fail(size_limit_error());
  RE2::Options options = regex_engine_options();
  if (exceeds_walk_budget(translation.pattern, options)) return fail(size_limit_error());
  auto regex = std::make_shared<const CompiledRegex>(translation.pattern, options, 0);
  const RE2& program = regex->program;
  if (!program.ok()) {
    if (program.error_code() == RE2::ErrorPatternTooLarge) return fail(size_limit_error());
    auto [begin, end] = error_span(pattern, translation, program);
    return fail(regex_parse_error(pattern, begin, end, error_description(program)));
  }
  if (translation.word_assertions.empty()) return Regex(std::move(regex));
  // A pattern with word assertions is searched over marked text or not at all, so that its
  // boundaries do not change meaning with its size: a rewrite too large to search is refused
  // as too large.
  MarkedPattern marked = mark_pattern(translation.pattern, translation.word_assertions);
  if (marked.marker_copies > kMaxMarkerCopies) {
    return fail(regex_parse_error(pattern, 0, pattern.size(),
                                  "a match could test more than " +
                                      std::to_string(kMaxMarkerCopies) +
                                      " word assertions between two characters"));
  }
  options.set_max_mem(kMarkedMaxMem);
  if (exceeds_walk_budget(marked.pattern, options)) return fail(size_limit_error());
  auto marked_regex =
      std::make_shared<const CompiledRegex>(marked.pattern, options, marked.marker_copies);
  if (!marked_regex->program.ok()) return fail(size_limit_error());
  return Regex(std::move(marked_regex));
}

bool search_marked(const CompiledRegex& regex, std::string_view text) {
  return RE2::PartialMatch(mark_text(text, regex.marker_copies), regex.program);
}

std::string escape_regex(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (std::string_view("\\.+*?()|[]{}^$#&-~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace vorkel
