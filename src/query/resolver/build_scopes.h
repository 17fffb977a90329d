#pragma once

#include <tree_sitter/api.h>

#include <string_view>

#include "query/resolver/scope_table.h"

namespace vorkel {

// Builds the scope table of a file from the root of its syntax tree and the UTF-8 text that
// was parsed. Never fails; a missing field or a node outside the text skips one binding.
// Walks the tree without recursion, so any nesting depth is fine on a small stack.
ScopeTable build_scopes(TSNode root, std::string_view source);

}  // namespace vorkel
