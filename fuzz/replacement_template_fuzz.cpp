// Replacement templates. The first line is the template; each later `name=value` line sets a
// variable and each `$name=value` line a capture, over a few fixed ones. Every template must
// expand or give one of the four messages; captures must win over variables exactly as if
// they overrode them; and any text with each `$` doubled must expand back to itself.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "rewrite/replacement_template.h"

namespace {

using vorkel::fuzz::check;

bool is_template_message(const std::string& message) {
  if (message == "replacement template ends with `$`" ||
      message == "unterminated replacement variable")
    return true;
  return (message.starts_with("invalid replacement variable `$") && message.ends_with("`")) ||
         (message.starts_with("replacement variable `$") && message.ends_with("` is not defined"));
}

std::string doubled_dollars(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorkel::fuzz::LineInput input = vorkel::fuzz::read_lines(vorkel::fuzz::as_text(data, size));
  vorkel::StringMap variables = {{"seconds", "10"}, {"url", "default_url"}, {"x", "$y"}};
  vorkel::StringMap captures = {{"url", "u"}, {"y", "${x}"}, {"_1", ""}};
  for (const vorkel::fuzz::Entry& entry : input.entries) {
    if (entry.name.starts_with("$"))
      captures.insert_or_assign(std::string(entry.name.substr(1)), std::string(entry.value));
    else
      variables.insert_or_assign(std::string(entry.name), std::string(entry.value));
  }

  vorkel::Result<std::string> expanded =
      vorkel::expand_replacement(input.first, variables, captures);
  if (!expanded.ok()) {
    check(is_template_message(expanded.error()));
  } else if (input.first.find('$') == std::string_view::npos) {
    check(*expanded == input.first);
  }

  vorkel::StringMap overridden = variables;
  for (const auto& [name, value] : captures) overridden.insert_or_assign(name, value);
  vorkel::Result<std::string> merged = vorkel::expand_replacement(input.first, overridden, {});
  check(merged.ok() == expanded.ok());
  check(merged.ok() ? *merged == *expanded : merged.error() == expanded.error());

  vorkel::Result<std::string> literal =
      vorkel::expand_replacement(doubled_dollars(input.first), variables, captures);
  check(literal.ok() && *literal == input.first);
  return 0;
}
