/*
 * Renders a TomlError as users see it. When a span is known, a header gives line and column, then
 * the source line is framed by a gutter one wider than the line number, with a caret row under the
 * span. The message follows, and the key path is added only when there is no span.
 */
#include "rules/toml_error.h"

#include <algorithm>

#include "base/text.h"

namespace vorkel {

std::string toml_error_text(const TomlError& error) {
  std::string out;
  if (error.span) {
    const std::string& source = error.source;
    // A span past the text is clamped to its end, so a position after the last line feed shows an
    // empty last line.
    size_t at = std::min(error.span->begin, source.size());
    size_t line_start = 0;
    size_t line_number = 1;
    for (size_t i = 0; i < at; ++i) {
      if (source[i] == '\n') {
        ++line_number;
        line_start = i + 1;
      }
    }
    size_t column = 1;
    // Only UTF-8 lead bytes count. In "k = \"éé\" x", bytes 0..10 hold 9 characters, so byte 11 is
    // column 10.
    for (size_t i = line_start; i < at; ++i) {
      if (!is_continuation_byte(source[i])) ++column;
    }
    size_t line_end = source.find('\n', line_start);
    if (line_end == std::string::npos) line_end = source.size();

    size_t span_length = error.span->end > error.span->begin ? error.span->end - error.span->begin : 0;
    // Carets cover the span but stop at the line end, with at least one. For span 4..14 over "a =
    // [1,\n", this is min(10, 7 - 4) = 3.
    size_t carets = std::max<size_t>(1, std::min(span_length, line_end - at));
    std::string number = std::to_string(line_number);
    std::string gutter(number.size() + 1, ' ');

    out += "TOML parse error at line " + number + ", column " + std::to_string(column) + "\n";
    out += gutter + "|\n";
    out += number + " | ";
    out.append(source, line_start, line_end - line_start);
    out += "\n";
    // The source row puts a space after its bar, so `column` spaces here put the first caret under
    // that column's character.
    out += gutter + "|" + std::string(column, ' ') + std::string(carets, '^') + "\n";
  }
  out += error.message;
  out += "\n";
  if (!error.span && !error.keys.empty()) {
    std::string path;
    for (const std::string& key : error.keys) {
      if (!path.empty()) path += ".";
      path += key;
    }
    out += "in `" + path + "`\n";
  }
  return out;
}

}  // namespace vorkel
