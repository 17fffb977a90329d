#pragma once

// Evaluating a query's condition at one node: relationships to children, descendants,
// ancestors and call arguments, `->` chains, and AND / OR / NOT. Captures flow through: AND
// hands each set of its left operand to its right operand; OR concatenates; NOT yields the
// incoming set once when its operand fails and keeps nothing made inside it. Results are
// never deduplicated. Walks over the tree keep their place on the heap, so deep trees do not
// deepen the stack.
//
// As in match.h, the sets are produced in order into a CaptureSink.

#include <tree_sitter/api.h>

#include <string_view>

#include "query/capture_sink.h"
#include "query/query.h"
#include "query/resolver/scope_table.h"

namespace vorkel {

bool each_condition_match(TSNode node, std::string_view source, const Condition& condition,
                          const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink);

}  // namespace vorkel
