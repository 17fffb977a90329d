#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/resolver/scope_table.h"

namespace vorkel {

// Resolves a dotted text (a call's callee) used at `node`'s start byte: the part before the
// first full stop is looked up through the scopes visible there. Bound by a visible import,
// the result is Resolved with the import's target followed by the rest of the text
// (np.array -> numpy.array). A head that is empty or holds anything but ASCII letters,
// digits and `_` (obj[0].run, make()(x)) gives Unbound.
Resolution resolve_dotted_name(const ScopeTable& table, TSNode node, std::string_view text);
// The same at a byte position.
Resolution resolve_dotted_name_at(const ScopeTable& table, uint64_t position, std::string_view text);

// The innermost scope holding `position`: the narrowest in index order, the earlier of two
// with equal ranges; scope 0 when none holds it.
size_t innermost_scope(const ScopeTable& table, uint64_t position);

// Looks a single name up from scope `scope` at `position`.
Resolution lookup_name(const ScopeTable& table, size_t scope, std::string_view name, uint64_t position);

}  // namespace vorkel
