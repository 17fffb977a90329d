// Regex values. The first line is a pattern and each later line a text to search (a few fixed
// texts when there is none). A pattern must compile or fail with one of the engine's two
// error shapes, the same way each time. Where the word assertions are \b and \B alone, a text
// of ASCII characters must be matched over marked text exactly as RE2 matches it with its own
// ASCII boundaries, which agree with Unicode's there: that holds the translation, the walk,
// the rewrite for word boundaries and the marked text to one another.

#include <re2/re2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex/regex.h"
#include "base/regex/syntax.h"
#include "fuzz_input.h"

namespace {

using vorkel::fuzz::check;

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void check_error(std::string_view pattern, const std::string& error) {
  if (error == "Compiled regex exceeds size limit of 10485760 bytes.") return;
  std::string head = "regex parse error:\n    " + std::string(pattern) + "\n    ";
  check(error.starts_with(head));
  size_t end = error.find("\nerror: ", head.size());
  check(end != std::string::npos && end + 8 < error.size());
  std::string_view carets = std::string_view(error).substr(head.size(), end - head.size());
  size_t first = carets.find('^');
  check(first != std::string_view::npos);
  check(carets.find_first_not_of(' ') == first);
  check(carets.find_first_not_of('^', first) == std::string_view::npos);
  check(carets.size() <= pattern.size() + 1);
}

bool ascii_boundaries_only(const vorkel::RegexTranslation& translation) {
  for (vorkel::WordAssertion word : translation.word_assertions) {
    if (word != vorkel::WordAssertion::Boundary && word != vorkel::WordAssertion::NotBoundary &&
        word != vorkel::WordAssertion::AsciiBoundary)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = vorkel::fuzz::as_text(data, size);
  size_t end = input.find('\n');
  std::string_view pattern = input.substr(0, end);
  std::vector<std::string_view> texts;
  while (end != std::string_view::npos) {
    size_t start = end + 1;
    end = input.find('\n', start);
    texts.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
  }
  if (texts.empty()) texts = {"", "a", "ab c", "x_1 y-z", "\x01\x17" "a", "\xc3\xa9t\xc3\xa9!"};

  vorkel::Result<vorkel::Regex> regex = vorkel::compile_regex(pattern);
  vorkel::Result<vorkel::Regex> again = vorkel::compile_regex(pattern);
  check(regex.ok() == again.ok());
  if (!regex.ok()) {
    check(regex.error() == again.error());
    check_error(pattern, regex.error());
    return 0;
  }
  vorkel::RegexTranslation translation = vorkel::translate_regex(pattern);
  std::optional<RE2> plain;
  if (ascii_boundaries_only(translation)) {
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(int64_t{1} << 26);
    plain.emplace(translation.pattern, options);
  }
  for (std::string_view text : texts) {
    bool found = vorkel::regex_search(**regex, text);
    check(found == vorkel::regex_search(**again, text));
    if (plain && plain->ok() && is_ascii(text)) check(found == RE2::PartialMatch(text, *plain));
  }
  return 0;
}
