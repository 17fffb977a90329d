#include "rewrite/replacement_template.h"

#include "base/text.h"

namespace vorkel {
// Works on bytes: every character that has a meaning here is ASCII, and UTF-8 never puts an
// ASCII byte inside a longer character, so this reads the same as going by characters.
Result<std::string> expand_replacement(std::string_view template_text, const StringMap& variables,
                                       const StringMap& captures) {
  std::string out;
  size_t i = 0;
  const size_t n = template_text.size();
  while (i < n) {
    char c = template_text[i++];
    if (c != '$') {
      out += c;
      continue;
    }
    if (i == n) return fail("replacement template ends with `$`");
    if (template_text[i] == '$') {
      out += '$';
      ++i;
      continue;
    }
    std::string_view name;
    if (template_text[i] == '{') {
      size_t close = template_text.find('}', i + 1);
      if (close == std::string_view::npos) return fail("unterminated replacement variable");
      name = template_text.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      size_t start = i;
      while (i < n && is_word_byte(template_text[i])) ++i;
      name = template_text.substr(start, i - start);
    }
    if (!is_identifier(name)) {
      return fail("invalid replacement variable `$" + std::string(name) + "`");
    }
    std::string key(name);
    auto found = captures.find(key);
    if (found == captures.end()) {
      found = variables.find(key);
      if (found == variables.end()) {
        return fail("replacement variable `$" + key + "` is not defined");
      }
    }
    out += found->second;
  }
  return out;
}

}  // namespace vorkel
