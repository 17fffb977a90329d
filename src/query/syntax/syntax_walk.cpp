#include "query/syntax/syntax_walk.h"

#include <algorithm>

namespace vorkel {

std::optional<std::string_view> node_text(TSNode node, std::string_view source) {
  uint32_t start = ts_node_start_byte(node);
  uint32_t end = ts_node_end_byte(node);
  if (start > end || end > source.size()) return std::nullopt;
  return source.substr(start, end - start);
}

bool NamedDescendants::advance() {
  while (depth_ > 0) {
    if (ts_tree_cursor_goto_next_sibling(cursor_.get())) return true;
    ts_tree_cursor_goto_parent(cursor_.get());
    --depth_;
  }
  return false;
}

std::optional<TSNode> NamedDescendants::next() {
  if (done_) return std::nullopt;
  // The root is always entered; below it only named nodes are (current_ is the node
  // yielded last, so it is named).
  bool skip = skip_children_;
  skip_children_ = false;
  if (!skip && ts_tree_cursor_goto_first_child(cursor_.get())) {
    ++depth_;
  } else if (!advance()) {
    done_ = true;
    return std::nullopt;
  }
  for (;;) {
    TSNode node = cursor_.node();
    if (ts_node_is_named(node)) return node;
    if (!advance()) {
      done_ = true;
      return std::nullopt;
    }
  }
}

std::vector<TSNode> ancestors_nearest_first(TSNode node) {
  std::vector<TSNode> ancestors;
  TSNode current = ts_tree_root_node(node.tree);
  if (current.id == node.id) return ancestors;
  // The same descent ts_node_parent makes, kept instead of repeated per ancestor.
  while (true) {
    ancestors.push_back(current);
    TSNode next = ts_node_child_with_descendant(current, node);
    if (ts_node_is_null(next) || next.id == node.id) break;
    current = next;
  }
  std::reverse(ancestors.begin(), ancestors.end());
  return ancestors;
}

}  // namespace vorkel
