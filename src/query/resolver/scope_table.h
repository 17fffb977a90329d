#pragma once

// The scope table of one parsed file and the result of resolving a name through it.
//
// The resolver follows Python's scoping in a position-based form: a binding is visible only
// at or after the byte where it takes effect. The table copies every name and target, so it
// stays valid after the syntax tree and the source text are gone; it is read-only once built.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorkel {

enum class ScopeKind : uint8_t { Module, Function, Class, Lambda, Comprehension };

// Function, Lambda and Comprehension scopes skip enclosing class bodies when looking outward.
inline bool is_function_like(ScopeKind kind) {
  return kind == ScopeKind::Function || kind == ScopeKind::Lambda || kind == ScopeKind::Comprehension;
}

struct Binding {
  // Present only for bindings made by imports: the qualified name the bound name stands for.
  std::optional<std::string> target;
  // Byte offset where the binding takes effect; 0 for parameters.
  uint64_t position = 0;
};

// Lets the name tables be probed with a string_view, without copying the name.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

struct Scope {
  ScopeKind kind = ScopeKind::Module;
  // The scope covers every offset p with start_byte <= p <= end_byte.
  uint64_t start_byte = 0;
  uint64_t end_byte = 0;
  // The scope that was current when this one's node was reached; absent for the module.
  std::optional<size_t> parent;
  // Each name's bindings in this scope, in the order the walk made them (never empty).
  NameMap<std::vector<Binding>> bindings;
  NameSet globals;
  NameSet nonlocals;
};

// Index 0 is the module scope; scopes follow in pre-order, so a parent's index is smaller.
struct ScopeTable {
  std::vector<Scope> scopes;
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
