#pragma once

// When a file's scope table can change what a query finds, so that a file where it cannot
// is matched with an empty table (every callee Unbound) instead of building one.
//
// Only call patterns resolve names, and the resolver gives anything but Unbound only for a
// callee whose head an import of the file binds (Resolved), or binds and something local
// then hides (Local). A `*` value yields the same first set either way, only not as many
// sets. An exact value differs from Unbound only through its own head: Local drops a raw
// callee equal to the value, whose head is the value's first part; a resolved name equal
// to the value starts with the first part of an import's target. Both are then a name
// written in an import statement of the file. Any other value may match some resolved name
// once the file imports anything.

#include <span>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "query/query.h"

namespace vorkel {

struct ScopeNeeds {
  // The table may matter wherever the file has an import statement.
  bool any_import = false;
  // Otherwise it may matter only where an import statement names one of these (the first
  // parts of exact callee values); borrowed from the query.
  std::vector<std::string_view> heads;
};

// What the scope table can change in the query's first match, which is all a finding
// records.
ScopeNeeds query_scope_needs(const Query& query);

// Whether the file's imports may make its scope table matter to any of `needs`: an
// import statement when one needs any, else a name equal to one of the heads written in
// an import statement. Finds the statements through the texts "import" of the source.
bool file_needs_scopes(TSNode root, std::string_view source, std::span<const ScopeNeeds> needs);

}  // namespace vorkel
