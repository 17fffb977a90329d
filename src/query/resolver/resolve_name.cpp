#include "query/resolver/resolve_name.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "base/text.h"
#include "query/resolver/test_hooks.h"

namespace vorkel {

namespace {

// A lookup result that points at the binding's target instead of copying it.
struct Lookup {
  Resolution::Kind kind = Resolution::Kind::Unbound;
  const std::pmr::string* target = nullptr;
};

// The binding in effect at `position`: the latest one at or before it, the last made among
// equal positions; null when every binding comes after the use.
const Binding* chosen_binding(const std::pmr::vector<Binding>& bindings, uint64_t position) {
  auto after = std::upper_bound(bindings.begin(), bindings.end(), position,
                                [](uint64_t p, const Binding& binding) { return p < binding.position; });
  return after == bindings.begin() ? nullptr : &*std::prev(after);
}

Lookup lookup(const ScopeTable& table, size_t index, std::string_view name, uint64_t position) {
  // Once a local binding (or a binding after the use) is met, the answer only depends on
  // whether some import shows up further out: then the import is hidden (Local), else
  // Unbound. That continuation is followed in this loop rather than by recursion.
  bool hidden = false;
  auto finish = [&](Lookup found) {
    if (hidden && found.kind != Resolution::Kind::Unbound) return Lookup{Resolution::Kind::Local, nullptr};
    return found;
  };
  std::optional<size_t> next = index;
  while (next) {
    size_t at = *next;
    if (at != 0 && table.scopes()[at].globals.find(name) != table.scopes()[at].globals.end()) at = 0;
    const Scope& scope = table.scopes()[at];
    next = outward_scope(table, at);
    if (scope.nonlocals.find(name) != scope.nonlocals.end()) continue;
    auto it = scope.bindings.find(name);
    if (it == scope.bindings.end()) continue;
    const std::pmr::vector<Binding>& bindings = it->second;
    const Binding* chosen = chosen_binding(bindings, position);
    if (chosen && chosen->target) return finish(Lookup{Resolution::Kind::Resolved, &*chosen->target});
    if (chosen && chosen->after_import) return finish(Lookup{Resolution::Kind::Local, nullptr});
    hidden = true;
  }
  return Lookup{};
}

}  // namespace

std::string to_string(const Resolution& resolution) {
  switch (resolution.kind) {
    case Resolution::Kind::Resolved:
      return "Resolved(" + resolution.qualified_name + ")";
    case Resolution::Kind::Local:
      return "Local";
    case Resolution::Kind::Unbound:
      break;
  }
  return "Unbound";
}

// resolve_dotted_name at a byte position.
Resolution resolve_dotted_name_at(const ScopeTable& table, uint64_t position, std::string_view text) {
  size_t dot = text.find('.');
  std::string_view head = text.substr(0, dot);
  std::string_view rest = dot == std::string_view::npos ? std::string_view() : text.substr(dot);
  if (!is_ascii_word(head) || table.scopes().empty()) return Resolution::unbound();
  Lookup found = lookup(table, table.index().innermost(position), head, position);
  if (found.kind != Resolution::Kind::Resolved) return Resolution{found.kind, {}};
  std::string name;
  name.reserve(found.target->size() + rest.size());
  name.append(*found.target).append(rest);
  return Resolution::resolved(std::move(name));
}

Resolution resolve_dotted_name(const ScopeTable& table, TSNode node, std::string_view text) {
  return resolve_dotted_name_at(table, ts_node_start_byte(node), text);
}

// The scope a lookup continues in: function-like scopes skip enclosing class bodies, while
// a class body nested in a class body sees the outer one.
std::optional<size_t> outward_scope(const ScopeTable& table, size_t index) {
  const Scope& scope = table.scopes()[index];
  if (!scope.parent) return std::nullopt;
  size_t parent = *scope.parent;
  if (is_function_like(scope.kind)) {
    while (table.scopes()[parent].kind == ScopeKind::Class) {
      if (!table.scopes()[parent].parent) return std::nullopt;
      parent = *table.scopes()[parent].parent;
    }
  }
  return parent;
}

}  // namespace vorkel
