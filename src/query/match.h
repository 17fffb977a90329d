#pragma once

// In which ways a query, or one node pattern, matches at one syntax-tree node. Every
// function only reads its arguments and never fails: a node of another kind, a missing
// field or a text that cannot be taken from the source simply does not match. A Query is
// only read, so many threads may match with one Query at once.
//
// each_node_pattern_match produces its sets in order into a CaptureSink and returns false
// when the sink stopped it.

#include <tree_sitter/api.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "query/capture_sink.h"
#include "query/query.h"
#include "query/resolver/scope_table.h"
#include "query/value_match.h"

namespace vorkel {

// The anchor at the node with no captures; with a condition, the condition evaluated at the
// node once per anchor set, results concatenated in anchor order.
MatchResult match_query(TSNode node, std::string_view source, const Query& query,
                        const ScopeTable& scopes);
// The first set of match_query, computing nothing past it: what a finding records.
std::optional<CaptureSet> first_query_match(TSNode node, std::string_view source,
                                            const Query& query, const ScopeTable& scopes);

// A call's callee text and what it resolves to: the same for every query whose anchor is a
// call pattern, so a walk that tests several queries at a call takes it once.
struct CallCallee {
  std::string_view text;
  Resolution resolution;
};
// The callee of a call node as a call pattern takes it; nothing for a node that is not a
// call, a call without a callee, or a callee whose text cannot be taken.
std::optional<CallCallee> call_callee(TSNode node, std::string_view source,
                                      const ScopeTable& scopes);
// first_query_match with `callee` being call_callee of the node: the same set, without
// taking and resolving the callee again for a call pattern as the anchor.
std::optional<CaptureSet> first_query_match(TSNode node, std::string_view source,
                                            const Query& query, const ScopeTable& scopes,
                                            const std::optional<CallCallee>& callee);

// One pattern at one node. The kind is tested before any text is taken or any name
// resolved. Call: the callee, tested raw and as it resolves. Class, Function: the name.
// Import: each named node below the statement. Argument patterns never match here (only in
// relationships).
bool each_node_pattern_match(TSNode node, std::string_view source, const NodePattern& pattern,
                             const ScopeTable& scopes, const CaptureSet& incoming,
                             CaptureSink sink);

// The node kinds at which a pattern of `kind` can match, as grammar symbols: the kind test
// that each_node_pattern_match makes before anything else. A walk need not offer the pattern any
// other node. Argument patterns match no node kind.
struct NodeKinds {
  std::array<TSSymbol, 2> symbols{};
  size_t count = 0;

  bool contains(TSSymbol symbol) const {
    for (size_t i = 0; i < count; ++i) {
      if (symbols[i] == symbol) return true;
    }
    return false;
  }
};
NodeKinds pattern_node_kinds(PatternKind kind);

// Whether a node below `node` can be of a kind that pattern_node_kinds names. A string
// without `{` cannot: it holds no interpolation, so only its own quotes and content.
bool may_hold_pattern_kinds(TSNode node, std::string_view source);

// The node's whole text through match_value.
std::optional<CaptureSet> match_node_text(TSNode node, std::string_view source,
                                          const ValuePredicate& value, const CaptureSet& incoming);

}  // namespace vorkel
