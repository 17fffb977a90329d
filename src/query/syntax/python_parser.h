#pragma once

// Parsing Python text into tree-sitter syntax trees. A parser and its trees belong to one
// thread at a time; trees refer to byte offsets of the parsed text, which the caller keeps
// alive and unchanged while reading node texts.

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/owned_pointer.h"
#include "base/result.h"

namespace vorkel {

using PythonParser = OwnedPointer<TSParser, ts_parser_delete>;

class SyntaxTree : public OwnedPointer<TSTree, ts_tree_delete> {
 public:
  using unique_ptr::unique_ptr;

  TSNode root() const { return ts_tree_root_node(get()); }
};

#ifndef VORKEL_PARSER_IDENTITY
#error "VORKEL_PARSER_IDENTITY comes from cmake/TreeSitter.cmake"
#endif

// The tree-sitter runtime and Python grammar that every parser here is made of, as their
// versions "{tree-sitter},{tree-sitter-python}": what holds of one text's tree, its syntax
// errors first, holds only for these two.
inline constexpr std::string_view kPythonParserIdentity = VORKEL_PARSER_IDENTITY;

// A parser set to the Python grammar, or "failed to load Python grammar: {}".
Result<PythonParser> new_python_parser();
// The same for any grammar; a grammar the runtime refuses gives the message above with the
// runtime's "Incompatible language version {}. Expected minimum 13, maximum 15" text.
Result<PythonParser> new_parser_with_language(const TSLanguage* language);

// Parses the whole text. The first ERROR or MISSING node becomes
// "{path}:{line}:{column}: invalid Python syntax: {trimmed source line}"; a parser that
// returns no tree gives "could not parse {path}". `path` is raw bytes, shown lossily.
Result<SyntaxTree> parse_source(PythonParser& parser, std::string_view path, std::string_view source);

// The message for a syntax error starting at `point` (0-based row, byte column): the row's
// line (split at LF, a CR before the LF dropped; empty past the last line) trimmed of
// White_Space.
std::string syntax_error_message(std::string_view path, std::string_view source, TSPoint point);

// The first ERROR or MISSING node at or below `node` in document order.
std::optional<TSNode> first_error_node(TSNode node);

}  // namespace vorkel
