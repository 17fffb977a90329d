#pragma once

// What the tests of query/syntax/ reach below its public headers. Nothing outside the
// folder includes this but tests.

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "query/syntax/python_parser.h"

namespace vorkel {

// The refusal of a grammar of another version, where new_python_parser takes only our own.
Result<PythonParser> new_parser_with_language(const TSLanguage* language);

// The message at any row and column, past the last line too, which no parse can be led to.
std::string syntax_error_message(std::string_view path, std::string_view source, TSPoint point);

// Which node is taken (ERROR or MISSING, the outermost), where a message shows only its start.
std::optional<TSNode> first_error_node(TSNode node);

}  // namespace vorkel
