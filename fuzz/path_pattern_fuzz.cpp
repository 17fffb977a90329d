// Path patterns. The first line is a pattern and the rest of the input the path it is tried
// on (the pattern's own text when there is no line feed). A pattern must compile or fail with
// the path pattern message, and a file selector with the pattern as its include must pick the
// path exactly when a plain matcher written from the pattern language says the pattern
// matches and no default exclude does.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fuzz_input.h"
#include "scan/file_selector.h"
#include "scan/path_pattern.h"

namespace {

using vorkel::fuzz::check;

size_t char_length(std::string_view text, size_t at) {
  return vorkel::next_code_point(text, at).length;
}

// Whether `pattern` matches the whole of `text` (valid UTF-8), by the rules of the pattern
// language: `**/` is nothing or any text ending in a slash, `**` any text, neither crossing
// a line feed; `*` any text without a slash; `?` one character other than a slash; any other
// byte itself. Runs over the text once per pattern element, keeping the reachable positions.
bool glob_matches(std::string_view pattern, std::string_view text) {
  const size_t n = text.size();
  std::vector<char> reach(n + 1, 0);
  reach[0] = 1;
  size_t i = 0;
  while (i < pattern.size()) {
    std::vector<char> next(n + 1, 0);
    char c = pattern[i];
    if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
      bool directories = i + 2 < pattern.size() && pattern[i + 2] == '/';
      i += directories ? 3 : 2;
      // Positions reachable by running over characters other than a line feed; `**/` stops
      // only right after a slash (or takes nothing).
      bool running = false;
      for (size_t at = 0; at <= n; ++at) {
        if (reach[at]) {
          running = true;
          next[at] = 1;
        } else if (running && (!directories || text[at - 1] == '/')) {
          next[at] = 1;
        }
        if (at < n && text[at] == '\n') running = false;
      }
    } else if (c == '*') {
      i += 1;
      bool running = false;
      for (size_t at = 0; at <= n;) {
        if (reach[at]) running = true;
        if (running) next[at] = 1;
        if (at == n) break;
        if (text[at] == '/') running = false;
        at += char_length(text, at);
      }
    } else if (c == '?') {
      i += 1;
      for (size_t at = 0; at < n;) {
        size_t length = char_length(text, at);
        if (reach[at] && text[at] != '/') next[at + length] = 1;
        at += length;
      }
    } else {
      i += 1;
      for (size_t at = 0; at < n; ++at)
        if (reach[at] && text[at] == c) next[at + 1] = 1;
    }
    reach.swap(next);
  }
  return reach[n];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = vorkel::fuzz::as_text(data, size);
  size_t end = input.find('\n');
  std::string pattern(input.substr(0, end));
  std::string_view path = end == std::string_view::npos ? input : input.substr(end + 1);

  std::string regex = vorkel::glob_to_regex(pattern);
  check(regex.starts_with("^") && regex.ends_with("$"));
  vorkel::Result<std::vector<vorkel::Regex>> compiled = vorkel::compile_path_patterns({pattern});
  if (!compiled.ok()) {
    // Only text that is not UTF-8 can fail at this size; real patterns never are.
    check(!vorkel::is_valid_utf8(pattern));
    check(compiled.error().starts_with("invalid path pattern `" + pattern + "`: "));
    return 0;
  }
  // The pattern as the one include of a selector that holds the default excludes, which are
  // compiled once: they are the same for every input.
  static const vorkel::Result<vorkel::FileSelector> defaults =
      vorkel::build_file_selector(".", {}, {}, false);
  check(defaults.ok());
  vorkel::FileSelector selector = *defaults;
  selector.include_groups = {std::move(*compiled)};
  bool selected = vorkel::is_selected(selector, path);
  if (!vorkel::is_valid_utf8(pattern)) return 0;
  std::string text = vorkel::normalize_path_text(path);
  bool expected = glob_matches(pattern, text);
  for (std::string_view exclude : vorkel::kDefaultExcludes)
    expected = expected && !glob_matches(exclude, text);
  check(selected == expected);
  return 0;
}
