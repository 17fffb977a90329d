#pragma once

// A failed TOML read and its display text. The display text is what reaches users inside
// "invalid pyproject.toml {}: {}" and "invalid rule file {}: {}":
//
//   TOML parse error at line 3, column 9
//     |
//   3 | query = 5
//     |         ^
//   invalid type: integer `5`, expected a string
//
// followed by "in `a.b`" (the key path) only when the error has no position.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorkel {

// Byte offsets into a source text, end exclusive.
struct ByteSpan {
  size_t begin = 0;
  size_t end = 0;
};

struct TomlError {
  std::string message;
  std::optional<ByteSpan> span;   // the offending text, when known
  std::string source;             // the whole document, without a byte-order mark
  std::vector<std::string> keys;  // the keys leading to the offending value, outermost first
};

// Every line, the last included, ends with a line feed. The column counts characters; the
// carets count the bytes of the span, cut at the end of its line, at least one.
std::string toml_error_text(const TomlError& error);

}  // namespace vorkel
