#pragma once

// Test support for matching: a parsed snippet with its scope table, picking a node by kind
// and text, a compact rendering of match results, and a table of queries checked at nodes.

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/string_map.h"
#include "query/match.h"
#include "query/query.h"
#include "query/resolver/build_scopes.h"
#include "query/resolver/scope_table.h"
#include "query/syntax/python_parser.h"
#include "query/syntax/syntax_walk.h"
#include "query/value_match.h"

namespace vorkel::match_testing {

struct Snippet {
  std::string source;
  SyntaxTree tree;
  ScopeTable scopes;
};

inline Snippet parse_snippet(std::string source) {
  Snippet snippet;
  snippet.source = std::move(source);
  Result<PythonParser> parser = new_python_parser();
  EXPECT_TRUE(parser.ok()) << parser.error();
  if (!parser.ok()) return snippet;
  Result<SyntaxTree> tree = parse_source(*parser, "snippet.py", snippet.source);
  EXPECT_TRUE(tree.ok()) << tree.error();
  if (!tree.ok()) return snippet;
  snippet.tree = std::move(tree).value();
  snippet.scopes = build_scopes(snippet.tree.root(), snippet.source);
  return snippet;
}

// The first named node in pre-order, root included, of the given kind whose text begins
// with `text`.
inline std::optional<TSNode> select_node(const Snippet& snippet, std::string_view kind,
                                         std::string_view text = {}) {
  auto fits = [&](TSNode node) {
    std::optional<std::string_view> node_source = node_text(node, snippet.source);
    return ts_node_type(node) == kind && node_source && node_source->starts_with(text);
  };
  TSNode root = snippet.tree.root();
  if (fits(root)) return root;
  NamedDescendants walk(root);
  while (std::optional<TSNode> node = walk.next()) {
    if (fits(*node)) return node;
  }
  return std::nullopt;
}

// `[{}, {"x": "a"}]`: the sets in order, each in its debug rendering.
inline std::string render(const MatchResult& result) {
  std::string text = "[";
  for (size_t i = 0; i < result.size(); ++i) {
    if (i > 0) text += ", ";
    text += debug_render(result[i]);
  }
  return text + "]";
}

inline Query query_of(std::string_view text, const StringMap& variables = {}) {
  Result<Query> query = parse_query(text, variables);
  EXPECT_TRUE(query.ok()) << text << ": " << query.error();
  return query.ok() ? std::move(query).value() : Query{};
}

// One query evaluated at one node of a snippet, and the sets it should give.
struct MatchCase {
  std::string source;
  std::string query;
  // The node the query is evaluated at: the first of this kind whose text begins with
  // `text`, in pre-order.
  std::string kind;
  std::string text;
  std::string expected;
};

inline void expect_matches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.query + " at " + c.kind + " `" + c.text + "` in:\n" + c.source);
    Snippet snippet = parse_snippet(c.source);
    std::optional<TSNode> node = select_node(snippet, c.kind, c.text);
    ASSERT_TRUE(node) << "no such node";
    Query query = query_of(c.query);
    MatchResult result = match_query(*node, snippet.source, query, snippet.scopes);
    EXPECT_EQ(render(result), c.expected);
    // What a finding records: the first set, or nothing.
    std::optional<CaptureSet> first =
        first_query_match(*node, snippet.source, query, snippet.scopes);
    EXPECT_EQ(first.has_value(), !result.empty());
    if (first && !result.empty()) {
      EXPECT_EQ(*first, result.front());
    }
  }
}

}  // namespace vorkel::match_testing
