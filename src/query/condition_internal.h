#pragma once

// Parts of condition evaluation that tests reach directly.

#include <tree_sitter/api.h>

#include <optional>
#include <string_view>
#include <vector>

#include "query/capture_sink.h"
#include "query/query.h"
#include "query/resolver/scope_table.h"

namespace vorkel {

// Each complete chain of `patterns` below the node, collected; no patterns: the incoming set.
MatchResult eval_path(TSNode node, std::string_view source, const std::vector<NodePattern>& patterns,
                      const ScopeTable& scopes, const CaptureSet& incoming);

// The value node of a `keyword_argument` whose name is `keyword`; nothing for any other
// argument.
std::optional<TSNode> find_keyword_argument(TSNode argument, std::string_view source,
                                            std::string_view keyword);

}  // namespace vorkel
