/*
 * Checks the non-recursive walkers against reference results built by plain recursion over
 * tree-sitter's named-child calls. Each check takes every named node of one varied snippet as its
 * starting point, the root included. Pre-order, subtree skipping, stoppable child visits, ancestor
 * lists, grammar ids and node_text are each compared node for node. Nodes are compared as
 * identities, not by kind, so a walk that reaches a look-alike node elsewhere still fails.
 */
#include "query/syntax/syntax_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "match_testing.h"
#include "query/syntax/python_grammar.h"

namespace vorkel {
namespace {

// Touches most shapes the walks meet: decorators, comments between arguments, f-strings
// (named nodes inside string tokens), keyword and splat arguments, comprehensions, lambdas.
constexpr const char* kVariedSource = R"(import os.path as p
from .pkg import (a, b as c)

@decorate(1, key=2)
class A(Base, metaclass=Meta):
    """Doc."""
    def m(self, *args, x: int = 1, **kw):
        return f"{self.x!r:>{width}} and {[y for y in args if y]}"

def f(a, /, b, *, c):
    g(a,  # note
      *b, **c, d=lambda q: q + 1)
    return [[i, j] for i in range(3) for j in (i, -i)]
)";

// This is the reference pre-order. It is recursive, which is fine at the snippet's shallow depth.
std::vector<TSNode> named_descendants_by_recursion(TSNode node) {
  std::vector<TSNode> nodes;
  for (uint32_t i = 0; i < ts_node_named_child_count(node); ++i) {
    TSNode child = ts_node_named_child(node, i);
    nodes.push_back(child);
    std::vector<TSNode> below = named_descendants_by_recursion(child);
    nodes.insert(nodes.end(), below.begin(), below.end());
  }
  return nodes;
}

// The root is put first so that it, too, serves as a starting point for walks.
std::vector<TSNode> all_named_nodes(TSNode root) {
  std::vector<TSNode> nodes = named_descendants_by_recursion(root);
  nodes.insert(nodes.begin(), root);
  return nodes;
}

// ts_node_eq compares identity, so two nodes of the same kind at different places do not match.
// The size is checked first, so the loop cannot read past b.
bool same_nodes(const std::vector<TSNode>& a, const std::vector<TSNode>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!ts_node_eq(a[i], b[i])) return false;
  }
  return true;
}

TEST(SyntaxWalk, NamedDescendantsAreThePreOrderOfNamedChildren) {
  match_testing::Snippet snippet = match_testing::parse_snippet(kVariedSource);
  std::vector<TSNode> starts = all_named_nodes(snippet.tree.root());
  // This guards against a snippet too small to reach the shapes listed above.
  ASSERT_GT(starts.size(), 50u);
  for (TSNode start : starts) {
    std::vector<TSNode> walked;
    NamedDescendants walk(start);
    while (std::optional<TSNode> node = walk.next()) walked.push_back(*node);
    // After the end, next() stays empty on repeated calls.
    EXPECT_FALSE(walk.next());
    EXPECT_TRUE(same_nodes(walked, named_descendants_by_recursion(start)))
        << "below " << ts_node_type(start) << " at byte " << ts_node_start_byte(start);
  }
}

// The pre-order below `node` that does not go below nodes of the kinds in `skipped`.
std::vector<TSNode> named_descendants_skipping(TSNode node,
                                               const std::vector<std::string>& skipped) {
  std::vector<TSNode> nodes;
  for (uint32_t i = 0; i < ts_node_named_child_count(node); ++i) {
    TSNode child = ts_node_named_child(node, i);
    nodes.push_back(child);
    // The child itself is kept and only its subtree is dropped. This mirrors skip_children, which
    // is called only after the node has been yielded.
    if (std::find(skipped.begin(), skipped.end(), ts_node_type(child)) != skipped.end()) continue;
    std::vector<TSNode> below = named_descendants_skipping(child, skipped);
    nodes.insert(nodes.end(), below.begin(), below.end());
  }
  return nodes;
}

TEST(SyntaxWalk, SkipChildrenPassesOverTheSubtreeOfTheNodeReturnedLast) {
  match_testing::Snippet snippet = match_testing::parse_snippet(kVariedSource);
  // "identifier" is a leaf. Skipping under it must not drop the sibling or ancestor's sibling that
  // the walk reaches next.
  const std::vector<std::string> skipped = {"call", "string", "block", "identifier"};
  for (TSNode start : all_named_nodes(snippet.tree.root())) {
    std::vector<TSNode> walked;
    NamedDescendants walk(start);
    while (std::optional<TSNode> node = walk.next()) {
      walked.push_back(*node);
      if (std::find(skipped.begin(), skipped.end(), ts_node_type(*node)) != skipped.end()) {
        walk.skip_children();
      }
    }
    EXPECT_TRUE(same_nodes(walked, named_descendants_skipping(start, skipped)))
        << "below " << ts_node_type(start) << " at byte " << ts_node_start_byte(start);
  }
  // Before the first node: nothing below the root.
  NamedDescendants walk(snippet.tree.root());
  // Called before any next(), the skip covers everything below the root, so the walk is empty at
  // once.
  walk.skip_children();
  EXPECT_FALSE(walk.next());
}

TEST(SyntaxWalk, NamedChildrenInOrderAndStoppable) {
  match_testing::Snippet snippet = match_testing::parse_snippet(kVariedSource);
  for (TSNode node : all_named_nodes(snippet.tree.root())) {
    std::vector<TSNode> expected;
    for (uint32_t i = 0; i < ts_node_named_child_count(node); ++i) {
      expected.push_back(ts_node_named_child(node, i));
    }
    std::vector<TSNode> children;
    EXPECT_TRUE(for_each_named_child(node, [&](TSNode child) {
      children.push_back(child);
      return true;
    }));
    EXPECT_TRUE(same_nodes(children, expected));
    if (expected.size() >= 2) {
      size_t visits = 0;
      // The visitor returns false on its second call. So the walk stops with exactly 2 visits and
      // reports false, even when there are more children.
      EXPECT_FALSE(for_each_named_child(node, [&](TSNode) { return ++visits < 2; }));
      EXPECT_EQ(visits, 2u);
    }
  }
}

TEST(SyntaxWalk, AncestorsNearestFirstUpToTheRoot) {
  match_testing::Snippet snippet = match_testing::parse_snippet(kVariedSource);
  for (TSNode node : all_named_nodes(snippet.tree.root())) {
    std::vector<TSNode> expected;
    // The expected list climbs one ts_node_parent at a time, the slow path that
    // ancestors_nearest_first avoids.
    for (TSNode up = ts_node_parent(node); !ts_node_is_null(up); up = ts_node_parent(up)) {
      expected.push_back(up);
    }
    EXPECT_TRUE(same_nodes(ancestors_nearest_first(node), expected))
        << ts_node_type(node) << " at byte " << ts_node_start_byte(node);
  }
  // The root's own id matches, so the result is empty.
  EXPECT_TRUE(ancestors_nearest_first(snippet.tree.root()).empty());
}

TEST(SyntaxWalk, GrammarIdsAgreeWithNodeKindNames) {
  match_testing::Snippet snippet = match_testing::parse_snippet(kVariedSource);
  const PythonGrammar& g = python_grammar();
  const std::pair<TSSymbol, const char*> kinds[] = {
      {g.call, "call"},
      {g.class_definition, "class_definition"},
      {g.function_definition, "function_definition"},
      {g.import_statement, "import_statement"},
      {g.import_from_statement, "import_from_statement"},
      {g.keyword_argument, "keyword_argument"},
      {g.string, "string"},
  };
  std::vector<TSNode> nodes = all_named_nodes(snippet.tree.root());
  for (const auto& [symbol, name] : kinds) {
    size_t seen = 0;
    for (TSNode node : nodes) {
      bool by_name = std::strcmp(ts_node_type(node), name) == 0;
      // For every node, a symbol match must coincide with a name match. So an id must neither miss
      // its own kind nor also match another kind.
      EXPECT_EQ(ts_node_symbol(node) == symbol, by_name) << name;
      seen += by_name;
    }
    // A kind that never occurs would pass the loop above without testing anything.
    EXPECT_GT(seen, 0u) << name << " does not occur in the sample";
  }
}

TEST(SyntaxWalk, NodeTextOnlyInsideTheSource) {
  match_testing::Snippet snippet = match_testing::parse_snippet("x = 1\n");
  TSNode root = snippet.tree.root();
  EXPECT_EQ(node_text(root, snippet.source), "x = 1\n");
  // The node ends past this shorter text, so it has no text.
  EXPECT_EQ(node_text(root, "x = "), std::nullopt);
  // The path goes module, then its statement, then the assignment, whose second named child is the
  // right-hand side.
  TSNode one = ts_node_named_child(ts_node_named_child(ts_node_named_child(root, 0), 0), 1);
  EXPECT_EQ(node_text(one, snippet.source), "1");
}

}  // namespace
}  // namespace vorkel
