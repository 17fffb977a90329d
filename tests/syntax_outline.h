#pragma once

// Test support: a syntax tree written out whole, for comparing two parses of one text.

#include <tree_sitter/api.h>

#include <string>

#include "base/debug_text.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {

// The tree below and at `root` as one S-expression: each node as `(KIND START-END
// CHILDREN...)` with its byte offsets, anonymous kinds in double quotes and `MISSING` before
// the kind of a node the parser inserted; ERROR nodes come as kind ERROR. Two trees have the
// same outline when their nodes have the same kinds, ranges and error and missing nodes.
inline std::string syntax_outline(TSNode root) {
  std::string out;
  // A cursor walk rather than recursion: real trees nest thousands of levels deep.
  TreeCursor cursor(root);
  for (;;) {
    TSNode node = cursor.node();
    out += '(';
    if (ts_node_is_missing(node)) out += "MISSING ";
    out +=
        ts_node_is_named(node) ? std::string(ts_node_type(node)) : quoted_debug(ts_node_type(node));
    out += ' ' + std::to_string(ts_node_start_byte(node)) + '-' +
           std::to_string(ts_node_end_byte(node));
    if (ts_tree_cursor_goto_first_child(cursor.get())) {
      out += ' ';
      continue;
    }
    out += ')';
    for (;;) {
      if (ts_tree_cursor_goto_next_sibling(cursor.get())) {
        out += ' ';
        break;
      }
      if (!ts_tree_cursor_goto_parent(cursor.get())) return out;
      out += ')';
    }
  }
}

}  // namespace vorkel
