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

// A parser set to the Python grammar, or "failed to load Python grammar: {}".
Result<PythonParser> new_python_parser();

// Parses the whole text. The first ERROR or MISSING node becomes
// "{path}:{line}:{column}: invalid Python syntax: {trimmed source line}"; a parser that
// returns no tree gives "could not parse {path}". `path` is raw bytes, shown lossily.
Result<SyntaxTree> parse_source(PythonParser& parser, std::string_view path, std::string_view source);

}  // namespace vorkel
