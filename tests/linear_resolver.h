#pragma once

// The resolver's tests compare it with this: resolution by plain scans, as it was before the
// index and the ordered binding lists. Every scope of the table is looked at for the
// innermost one, and every binding of a name for the one in effect. The indexed resolver
// must agree with it everywhere.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "query/resolver/scope_table.h"
#include "query/resolver/test_hooks.h"

namespace vorkel::linear_resolver {

// Scopes (or ranges) in order: the first holding the offset, replaced by each later one
// that holds it and is strictly narrower; 0 when none holds it.
template <typename Ranges>
size_t innermost_scope(const Ranges& scopes, uint64_t position) {
  size_t best = 0;
  bool found = false;
  uint64_t best_width = 0;
  for (size_t i = 0; i < scopes.size(); ++i) {
    if (position < scopes[i].start_byte || position > scopes[i].end_byte) continue;
    uint64_t width = scopes[i].end_byte - scopes[i].start_byte;
    if (!found || width < best_width) {
      best = i;
      best_width = width;
      found = true;
    }
  }
  return best;
}

inline Resolution lookup_name(const ScopeTable& table, size_t index, std::string_view name, uint64_t position) {
  // Past a local binding (or one after the use), an import further out is hidden: Local.
  bool hidden = false;
  auto finish = [&](Resolution found) {
    if (hidden && found.kind != Resolution::Kind::Unbound) return Resolution::local();
    return found;
  };
  std::optional<size_t> next = index;
  while (next) {
    size_t at = *next;
    if (at != 0 && table.scopes()[at].globals.count(name)) at = 0;
    const Scope& scope = table.scopes()[at];
    next = outward_scope(table, at);
    if (scope.nonlocals.count(name)) continue;
    auto it = scope.bindings.find(name);
    if (it == scope.bindings.end()) continue;
    const Binding* chosen = nullptr;
    for (const Binding& binding : it->second) {
      if (binding.position <= position && (!chosen || binding.position >= chosen->position)) chosen = &binding;
    }
    if (chosen && chosen->target) return finish(Resolution::resolved(std::string(*chosen->target)));
    if (chosen) {
      for (const Binding& binding : it->second) {
        if (binding.target && binding.position < chosen->position) return finish(Resolution::local());
      }
    }
    hidden = true;
  }
  return Resolution::unbound();
}

inline Resolution resolve_dotted_name_at(const ScopeTable& table, uint64_t position, std::string_view text) {
  size_t dot = text.find('.');
  std::string_view head = text.substr(0, dot);
  std::string_view rest = dot == std::string_view::npos ? std::string_view() : text.substr(dot);
  if (!is_ascii_word(head) || table.scopes().empty()) return Resolution::unbound();
  Resolution found = linear_resolver::lookup_name(table, innermost_scope(table.scopes(), position), head, position);
  if (found.kind == Resolution::Kind::Resolved) found.qualified_name.append(rest);
  return found;
}

}  // namespace vorkel::linear_resolver
