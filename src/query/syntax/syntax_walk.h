#pragma once

// Walking syntax trees without recursion: deeply nested sources cost heap, not stack.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorkel {

// The source bytes of a node, or nothing when its range does not lie inside `source`.
std::optional<std::string_view> node_text(TSNode node, std::string_view source);

// Owns a tree-sitter cursor.
class TreeCursor {
 public:
  explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  // A moved-from cursor is left zeroed, which ts_tree_cursor_delete accepts.
  TreeCursor(TreeCursor&& other) noexcept : cursor_(other.cursor_) { other.cursor_ = {}; }
  TreeCursor& operator=(TreeCursor&&) = delete;
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;
  ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }

  TSTreeCursor* get() { return &cursor_; }
  TSNode node() const { return ts_tree_cursor_current_node(&cursor_); }

 private:
  TSTreeCursor cursor_;
};

// The named nodes below a node, the node itself excluded, in pre-order (a node before its
// children, children in source order). Like tree-sitter's named-children view, anonymous
// nodes are neither yielded nor entered.
class NamedDescendants {
 public:
  explicit NamedDescendants(TSNode root) : cursor_(root) {}

  // The next node, or nothing once the walk is over.
  std::optional<TSNode> next();

  // The next call of next() passes over what lies below the node it returned last (below
  // the root, when next() has not been called yet).
  void skip_children() { skip_children_ = true; }

 private:
  // Moves to the next sibling, else to the next sibling of the nearest ancestor that has
  // one, never above the root.
  bool advance();

  TreeCursor cursor_;
  uint32_t depth_ = 0;
  bool done_ = false;
  bool skip_children_ = false;
};

// Calls visit(child) for each named child in order while it returns true. Returns false
// when visit stopped the walk.
template <typename Visit>
bool for_each_named_child(TSNode node, Visit&& visit) {
  TreeCursor cursor(node);
  if (!ts_tree_cursor_goto_first_child(cursor.get())) return true;
  do {
    TSNode child = cursor.node();
    if (ts_node_is_named(child) && !visit(child)) return false;
  } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
  return true;
}

// The node's parent, its parent and so on up to the root, nearest first. One descent from
// the root: asking each node for its parent would search down from the root every time.
std::vector<TSNode> ancestors_nearest_first(TSNode node);

}  // namespace vorkel
