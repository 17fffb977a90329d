#pragma once

// What the tests of query/resolver/ reach below its public headers. Nothing outside the
// folder includes this but tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "query/resolver/scope_table.h"

namespace vorkel {

// Resolution at every byte offset, where resolve_dotted_name takes only a node's start.
Resolution resolve_dotted_name_at(const ScopeTable& table, uint64_t position, std::string_view text);

// The outward walk that the plain-scan resolver of the tests shares, so only lookups differ.
std::optional<size_t> outward_scope(const ScopeTable& table, size_t index);

}  // namespace vorkel
