#pragma once

#include <tree_sitter/api.h>

#include <string_view>

#include "query/resolver/scope_table.h"

namespace vorkel {

// Resolves a dotted text (a call's callee) used at `node`'s start byte: the part before the
// first full stop is looked up through the scopes visible there. Bound by a visible import,
// the result is Resolved with the import's target followed by the rest of the text
// (np.array -> numpy.array). A head that is empty or holds anything but ASCII letters,
// digits and `_` (obj[0].run, make()(x)) gives Unbound.
Resolution resolve_dotted_name(const ScopeTable& table, TSNode node, std::string_view text);

}  // namespace vorkel
