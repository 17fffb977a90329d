#include "query/syntax/python_parser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text.h"
#include "query/syntax/syntax_walk.h"
#include "query/syntax/test_hooks.h"

extern "C" const TSLanguage* tree_sitter_python(void);

namespace vorkel {

namespace {

// Hands the runtime everything from the requested offset on, and nothing at or past the
// end. A single chunk is capped at what the runtime's 32-bit length can say.
const char* read_source(void* payload, uint32_t byte_index, TSPoint, uint32_t* bytes_read) {
  const auto* source = static_cast<const std::string_view*>(payload);
  if (byte_index >= source->size()) {
    *bytes_read = 0;
    return "";
  }
  size_t rest = source->size() - byte_index;
  *bytes_read = static_cast<uint32_t>(std::min<size_t>(rest, std::numeric_limits<uint32_t>::max()));
  return source->data() + byte_index;
}

}  // namespace

// new_python_parser for any grammar; a grammar the runtime refuses gives its message with the
// runtime's "Incompatible language version {}. Expected minimum 13, maximum 15" text.
Result<PythonParser> new_parser_with_language(const TSLanguage* language) {
  PythonParser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), language)) {
    return fail("failed to load Python grammar: Incompatible language version " +
                std::to_string(ts_language_abi_version(language)) + ". Expected minimum " +
                std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) + ", maximum " +
                std::to_string(TREE_SITTER_LANGUAGE_VERSION));
  }
  return parser;
}

Result<PythonParser> new_python_parser() { return new_parser_with_language(tree_sitter_python()); }

Result<SyntaxTree> parse_source(PythonParser& parser, std::string_view path, std::string_view source) {
  TSInput input{};
  input.payload = &source;
  input.read = read_source;
  input.encoding = TSInputEncodingUTF8;
  input.decode = nullptr;
  TSParseOptions options{};
  SyntaxTree tree(ts_parser_parse_with_options(parser.get(), nullptr, input, options));
  if (!tree.get()) return fail("could not parse " + lossy_utf8(path));

  TSNode root = tree.root();
  if (!ts_node_has_error(root)) return tree;

  TSNode error = first_error_node(root).value_or(root);
  return fail(syntax_error_message(path, source, ts_node_start_point(error)));
}

// The message for a syntax error starting at `point` (0-based row, byte column): the row's
// line (split at LF, a CR before the LF dropped; empty past the last line) trimmed of
// White_Space.
std::string syntax_error_message(std::string_view path, std::string_view source, TSPoint point) {
  std::vector<std::string_view> lines = source_lines(source);
  std::string_view line =
      trim_white_space(point.row < lines.size() ? lines[point.row] : std::string_view{});
  return lossy_utf8(path) + ":" + std::to_string(uint64_t{point.row} + 1) + ":" +
         std::to_string(uint64_t{point.column} + 1) + ": invalid Python syntax: " + std::string(line);
}

// The first ERROR or MISSING node at or below `node` in document order.
std::optional<TSNode> first_error_node(TSNode node) {
  if (ts_node_is_null(node)) return std::nullopt;
  // An explicit cursor walk rather than recursion: real trees nest thousands of levels deep.
  TreeCursor cursor(node);
  std::optional<TSNode> found;
  size_t depth = 0;
  for (;;) {
    TSNode current = ts_tree_cursor_current_node(cursor.get());
    if (ts_node_is_error(current) || ts_node_is_missing(current)) {
      found = current;
      break;
    }
    if (ts_node_has_error(current) && ts_tree_cursor_goto_first_child(cursor.get())) {
      ++depth;
      continue;
    }
    bool moved = false;
    while (depth > 0) {
      if (ts_tree_cursor_goto_next_sibling(cursor.get())) {
        moved = true;
        break;
      }
      ts_tree_cursor_goto_parent(cursor.get());
      --depth;
    }
    if (!moved) break;
  }
  return found;
}

}  // namespace vorkel
