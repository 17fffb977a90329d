#pragma once

// Parts of name resolution that tests reach directly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "query/resolver/scope_table.h"

namespace vorkel {

// resolve_dotted_name at a byte position.
Resolution resolve_dotted_name_at(const ScopeTable& table, uint64_t position, std::string_view text);

// The innermost scope holding `position`: the narrowest in index order, the earlier of two
// with equal ranges; scope 0 when none holds it.
size_t innermost_scope(const ScopeTable& table, uint64_t position);

// The scope a lookup continues in: function-like scopes skip enclosing class bodies, while
// a class body nested in a class body sees the outer one.
std::optional<size_t> outward_scope(const ScopeTable& table, size_t index);

}  // namespace vorkel
