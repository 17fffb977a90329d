#pragma once

// Parts of query matching that tests reach directly.

#include <tree_sitter/api.h>

#include <string_view>

#include "query/query.h"
#include "query/resolver/scope_table.h"
#include "query/value_match.h"

namespace vorkel {

// each_node_pattern_match, collected.
MatchResult match_node_pattern(TSNode node, std::string_view source, const NodePattern& pattern,
                               const ScopeTable& scopes, const CaptureSet& incoming);

}  // namespace vorkel
