#pragma once

// Evaluating a query's condition at one node: relationships to children, descendants,
// ancestors and call arguments, `->` chains, and AND / OR / NOT. Captures flow through: AND
// hands each set of its left operand to its right operand; OR concatenates; NOT yields the
// incoming set once when its operand fails and keeps nothing made inside it. Results are
// never deduplicated. Walks over the tree keep their place on the heap, so deep trees do not
// deepen the stack.
//
// As in match.h, each collecting function has an each_* form producing the same sets in the
// same order into a CaptureSink.

#include <tree_sitter/api.h>

#include <optional>
#include <string_view>
#include <vector>

#include "query/capture_sink.h"
#include "query/query.h"
#include "query/resolver/scope_table.h"
#include "query/value_match.h"

namespace vorkel {

MatchResult eval_condition(TSNode node, std::string_view source, const Condition& condition,
                           const ScopeTable& scopes, const CaptureSet& incoming);
bool each_condition_match(TSNode node, std::string_view source, const Condition& condition,
                          const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink);

// Child: the named children in order. Descendant: walk_descendants. Ancestor: parent first,
// up to the root. An Argument pattern ignores the relation and tests the call's arguments.
MatchResult eval_relationship(TSNode node, std::string_view source, RelationKind relation,
                              const NodePattern& pattern, const ScopeTable& scopes,
                              const CaptureSet& incoming);
bool each_relationship_match(TSNode node, std::string_view source, RelationKind relation,
                             const NodePattern& pattern, const ScopeTable& scopes,
                             const CaptureSet& incoming, CaptureSink sink);

// Each complete chain below the node: the first pattern at any named node below it, the
// next at any named node below that, and so on; one set per chain, ordered by the pre-order
// position of its first node, then its second, and so on. No patterns: the incoming set.
MatchResult eval_path(TSNode node, std::string_view source, const std::vector<NodePattern>& patterns,
                      const ScopeTable& scopes, const CaptureSet& incoming);
bool each_path_match(TSNode node, std::string_view source, const std::vector<NodePattern>& patterns,
                     const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink);

// The pattern at every named node below the node, in pre-order; concatenated.
MatchResult walk_descendants(TSNode node, std::string_view source, const NodePattern& pattern,
                             const ScopeTable& scopes, const CaptureSet& incoming);
bool each_descendant_match(TSNode node, std::string_view source, const NodePattern& pattern,
                           const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink);

// The value node of a `keyword_argument` whose name is `keyword`; nothing for any other
// argument.
std::optional<TSNode> find_keyword_argument(TSNode argument, std::string_view source,
                                            std::string_view keyword);

}  // namespace vorkel
