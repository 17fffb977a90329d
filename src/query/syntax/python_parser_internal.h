#pragma once

// Parts of the parser wrapper that tests reach directly.

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "query/syntax/python_parser.h"

namespace vorkel {

// new_python_parser for any grammar; a grammar the runtime refuses gives its message with the
// runtime's "Incompatible language version {}. Expected minimum 13, maximum 15" text.
Result<PythonParser> new_parser_with_language(const TSLanguage* language);

// The message for a syntax error starting at `point` (0-based row, byte column): the row's
// line (split at LF, a CR before the LF dropped; empty past the last line) trimmed of
// White_Space.
std::string syntax_error_message(std::string_view path, std::string_view source, TSPoint point);

// The first ERROR or MISSING node at or below `node` in document order.
std::optional<TSNode> first_error_node(TSNode node);

}  // namespace vorkel
