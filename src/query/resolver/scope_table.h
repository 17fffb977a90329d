#pragma once

// The scope table of one parsed file and the result of resolving a name through it.
//
// The resolver follows Python's scoping in a position-based form: a binding is visible only
// at or after the byte where it takes effect. The table copies every name and target, so it
// stays valid after the syntax tree and the source text are gone; it is read-only once built.
// Everything inside one table lives in one arena owned by the table: it is built once per
// file on the hot path, and thousands of small maps, lists and names would otherwise each
// cost an allocation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "query/resolver/scope_index.h"

namespace vorkel {

enum class ScopeKind : uint8_t { Module, Function, Class, Lambda, Comprehension };

// Function, Lambda and Comprehension scopes skip enclosing class bodies when looking outward.
inline bool is_function_like(ScopeKind kind) {
  return kind == ScopeKind::Function || kind == ScopeKind::Lambda || kind == ScopeKind::Comprehension;
}

struct Binding {
  // Present only for bindings made by imports: the qualified name the bound name stands for.
  std::optional<std::pmr::string> target;
  // Byte offset where the binding takes effect; 0 for parameters.
  uint64_t position = 0;
  // Whether an import of the same name in the same scope takes effect strictly before this
  // binding: a lookup that lands on a local binding needs it, and must not search for it.
  bool after_import = false;
};

// Let the name tables be probed with any text (string_view, std::string) without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
template <typename T>
using NameMap = std::pmr::unordered_map<std::pmr::string, T, NameHash, NameEqual>;
using NameSet = std::pmr::unordered_set<std::pmr::string, NameHash, NameEqual>;

struct Scope {
  explicit Scope(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : bindings(memory), globals(memory), nonlocals(memory) {}

  ScopeKind kind = ScopeKind::Module;
  // The scope covers every offset p with start_byte <= p <= end_byte.
  uint64_t start_byte = 0;
  uint64_t end_byte = 0;
  // The scope that was current when this one's node was reached; absent for the module.
  std::optional<size_t> parent;
  // Each name's bindings in this scope (never empty), by position, equal positions in the
  // order the walk made them; the walk makes them in that order.
  NameMap<std::pmr::vector<Binding>> bindings;
  NameSet globals;
  NameSet nonlocals;
};

// Index 0 is the module scope; scopes follow in pre-order, so a parent's index is smaller.
// Moving a table keeps its arena, so scopes and names never move.
class ScopeTable {
 public:
  ScopeTable() : state_(std::make_unique<State>()) {}

  const std::pmr::vector<Scope>& scopes() const { return state_->scopes; }
  // The innermost scope at any byte offset, made with the scopes.
  const ScopeIndex& index() const { return state_->index; }

  // For build_scopes only: the arena of this table, the scopes to fill, and their index once
  // they are filled.
  std::pmr::memory_resource* memory() { return &state_->arena; }
  std::pmr::vector<Scope>& scopes_to_fill() { return state_->scopes; }
  void set_index(ScopeIndex index) { state_->index = std::move(index); }

 private:
  struct State {
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::vector<Scope> scopes{&arena};
    ScopeIndex index;
  };
  std::unique_ptr<State> state_;
};

struct Resolution {
  enum class Kind : uint8_t {
    // Bound by an import visible at the use; `qualified_name` holds the full name.
    Resolved,
    // Bound in the use's scope by something other than an import, hiding an import.
    Local,
    // No import involved, or no usable first component.
    Unbound,
  };
  Kind kind = Kind::Unbound;
  std::string qualified_name;  // empty unless Resolved

  static Resolution resolved(std::string qualified_name) { return {Kind::Resolved, std::move(qualified_name)}; }
  static Resolution local() { return {Kind::Local, {}}; }
  static Resolution unbound() { return {Kind::Unbound, {}}; }
  bool operator==(const Resolution&) const = default;
};

// "Resolved(numpy.array)", "Local" or "Unbound", for test output and debugging.
std::string to_string(const Resolution& resolution);

}  // namespace vorkel
