/*
 * Translates globs into anchored regular expressions and compiles a list of them, naming the first
 * pattern that fails.
 */
#include "scan/path_pattern.h"

namespace vorkel {

std::string glob_to_regex(std::string_view pattern) {
  std::string regex = "^";
  std::string literal;
  // Escapes the ordinary characters gathered since the last wildcard as one run, so characters
  // such as + or ( match themselves.
  auto flush = [&] {
    regex += escape_regex(literal);
    literal.clear();
  };
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '*') {
      flush();
      if (i + 1 < pattern.size() && pattern[i + 1] == '*') {
        if (i + 2 < pattern.size() && pattern[i + 2] == '/') {
          regex += "(?:.*/)?";
          i += 3;
        } else {
          regex += ".*";
          i += 2;
        }
      } else {
        regex += "[^/]*";
        i += 1;
      }
    } else if (c == '?') {
      flush();
      regex += "[^/]";
      i += 1;
    } else {
      literal += c;
      i += 1;
    }
  }
  flush();
  regex += "$";
  return regex;
}

Result<std::vector<Regex>> compile_path_patterns(const std::vector<std::string>& patterns) {
  std::vector<Regex> compiled;
  compiled.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    Result<Regex> regex = compile_regex(glob_to_regex(pattern));
    if (!regex.ok())
      return fail("invalid path pattern `" + pattern + "`: " + regex.error());
    compiled.push_back(std::move(*regex));
  }
  return compiled;
}

}  // namespace vorkel
