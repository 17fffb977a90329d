#include "query/resolver/build_scopes.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace vorkel {

namespace {

// The node kinds the scope builder acts on, looked up once per grammar symbol so that the
// walk compares small numbers instead of kind names.
enum class NodeKind : uint8_t {
  Other,
  Lambda,
  ClassDefinition,
  FunctionDefinition,
  Comprehension,
  BindsLeft,        // assignment, augmented_assignment, for_statement, for_in_clause
  NamedExpression,  // binds field `name`
  BindsAlias,       // as_pattern, except_clause
  ImportStatement,
  ImportFromStatement,
  GlobalStatement,
  NonlocalStatement,
  Identifier,
  Attribute,
  Subscript,
  TuplePattern,
  AliasedImport,
  ListSplatPattern,
  DictionarySplatPattern,
  TypedParameter,
};

struct Grammar {
  explicit Grammar(const TSLanguage* lang) : language(lang) {
    static constexpr std::pair<const char*, NodeKind> kNames[] = {
        {"lambda", NodeKind::Lambda},
        {"class_definition", NodeKind::ClassDefinition},
        {"function_definition", NodeKind::FunctionDefinition},
        {"list_comprehension", NodeKind::Comprehension},
        {"set_comprehension", NodeKind::Comprehension},
        {"dictionary_comprehension", NodeKind::Comprehension},
        {"generator_expression", NodeKind::Comprehension},
        {"assignment", NodeKind::BindsLeft},
        {"augmented_assignment", NodeKind::BindsLeft},
        {"for_statement", NodeKind::BindsLeft},
        {"for_in_clause", NodeKind::BindsLeft},
        {"named_expression", NodeKind::NamedExpression},
        {"as_pattern", NodeKind::BindsAlias},
        {"except_clause", NodeKind::BindsAlias},
        {"import_statement", NodeKind::ImportStatement},
        {"import_from_statement", NodeKind::ImportFromStatement},
        {"global_statement", NodeKind::GlobalStatement},
        {"nonlocal_statement", NodeKind::NonlocalStatement},
        {"identifier", NodeKind::Identifier},
        {"attribute", NodeKind::Attribute},
        {"subscript", NodeKind::Subscript},
        {"tuple_pattern", NodeKind::TuplePattern},
        {"aliased_import", NodeKind::AliasedImport},
        {"list_splat_pattern", NodeKind::ListSplatPattern},
        {"dictionary_splat_pattern", NodeKind::DictionarySplatPattern},
        {"typed_parameter", NodeKind::TypedParameter},
    };
    uint32_t count = ts_language_symbol_count(lang);
    kinds.assign(count, NodeKind::Other);
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
      // Every kind above is a named node; a keyword such as `lambda` shares the text.
      if (ts_language_symbol_type(lang, static_cast<TSSymbol>(symbol)) != TSSymbolTypeRegular) continue;
      const char* name = ts_language_symbol_name(lang, static_cast<TSSymbol>(symbol));
      if (!name) continue;
      for (const auto& [kind_name, kind] : kNames) {
        if (std::strcmp(name, kind_name) == 0) {
          kinds[symbol] = kind;
          break;
        }
      }
    }
    auto field = [&](const char* field_name) {
      return ts_language_field_id_for_name(lang, field_name, static_cast<uint32_t>(std::strlen(field_name)));
    };
    body = field("body");
    parameters = field("parameters");
    name = field("name");
    left = field("left");
    alias = field("alias");
    module_name = field("module_name");
  }

  NodeKind kind(TSNode node) const {
    TSSymbol symbol = ts_node_symbol(node);
    return symbol < kinds.size() ? kinds[symbol] : NodeKind::Other;
  }

  const TSLanguage* language;
  std::vector<NodeKind> kinds;  // indexed by symbol
  TSFieldId body = 0, parameters = 0, name = 0, left = 0, alias = 0, module_name = 0;
};

// Python is the only grammar the tool parses; its table is made once and only read after.
const Grammar& grammar_for(const TSLanguage* language, std::optional<Grammar>& other) {
  static const Grammar python(tree_sitter_python());
  if (language == python.language) return python;
  return other.emplace(language);
}

TSNode field(TSNode node, TSFieldId id) {
  return id == 0 ? TSNode{} : ts_node_child_by_field_id(node, id);
}

class ScopeBuilder {
 public:
  ScopeBuilder(const Grammar& grammar, TSNode root, std::string_view source)
      : grammar_(grammar),
        source_(source),
        root_(root),
        walk_(ts_tree_cursor_new(root)),
        children_(ts_tree_cursor_new(root)),
        target_(ts_tree_cursor_new(root)) {}
  ~ScopeBuilder() {
    ts_tree_cursor_delete(&walk_);
    ts_tree_cursor_delete(&children_);
    ts_tree_cursor_delete(&target_);
  }
  ScopeBuilder(const ScopeBuilder&) = delete;
  ScopeBuilder& operator=(const ScopeBuilder&) = delete;

  ScopeTable build() {
    Scope module;
    module.kind = ScopeKind::Module;
    module.start_byte = ts_node_start_byte(root_);
    module.end_byte = ts_node_end_byte(root_);
    table_.scopes.push_back(std::move(module));
    walk();
    return std::move(table_);
  }

 private:
  // How the named children of a visited node are scanned: in `scope`, except the node
  // `body_id` (a definition's body), which is scanned in `body_scope`.
  struct Frame {
    uint32_t scope = 0;
    uint32_t body_scope = 0;
    const void* body_id = nullptr;
  };

  // The pre-order walk of collect_bindings over named nodes, kept on an explicit stack of
  // frames (one per tree level) with a cursor, since real trees nest thousands of levels.
  void walk() {
    Frame children;
    if (!collect_bindings(root_, 0, children)) return;
    ts_tree_cursor_reset(&walk_, root_);
    if (!ts_tree_cursor_goto_first_child(&walk_)) return;
    frames_.clear();
    frames_.push_back(children);
    for (;;) {
      TSNode node = ts_tree_cursor_current_node(&walk_);
      if (ts_node_is_named(node)) {
        const Frame& up = frames_.back();
        uint32_t scope = node.id == up.body_id ? up.body_scope : up.scope;
        if (collect_bindings(node, scope, children) && ts_tree_cursor_goto_first_child(&walk_)) {
          frames_.push_back(children);
          continue;
        }
      }
      while (!ts_tree_cursor_goto_next_sibling(&walk_)) {
        frames_.pop_back();
        if (frames_.empty()) return;
        ts_tree_cursor_goto_parent(&walk_);
      }
    }
  }

  // The effect of one node; returns whether its named children are to be visited, and
  // fills `children` with the scopes to visit them in.
  bool collect_bindings(TSNode node, uint32_t current, Frame& children) {
    children = Frame{current, current, nullptr};
    uint64_t position = ts_node_start_byte(node);
    switch (grammar_.kind(node)) {
      case NodeKind::Lambda:
        return enter_scope(node, current, ScopeKind::Lambda, children);
      case NodeKind::ClassDefinition:
      case NodeKind::FunctionDefinition: {
        TSNode name = field(node, grammar_.name);
        if (auto text = node_text(name)) define_binding(current, *text, position, std::nullopt);
        ScopeKind kind = grammar_.kind(node) == NodeKind::ClassDefinition ? ScopeKind::Class : ScopeKind::Function;
        return enter_scope(node, current, kind, children);
      }
      case NodeKind::Comprehension:
        children.scope = append_scope(ScopeKind::Comprehension, node, current);
        return true;
      case NodeKind::BindsLeft:
        bind_field(node, grammar_.left, current, position);
        return true;
      case NodeKind::NamedExpression:
        bind_field(node, grammar_.name, current, position);
        return true;
      case NodeKind::BindsAlias:
        bind_field(node, grammar_.alias, current, position);
        return true;
      case NodeKind::ImportStatement:
        bind_imports(node, current, std::nullopt);
        return true;
      case NodeKind::ImportFromStatement: {
        TSNode module = field(node, grammar_.module_name);
        if (ts_node_is_null(module)) {
          bind_imports(node, current, std::nullopt);
        } else if (auto text = node_text(module)) {
          bind_imports(node, current, *text);
        }
        return true;
      }
      case NodeKind::GlobalStatement:
        declare_names(node, table_.scopes[current].globals);
        return true;
      case NodeKind::NonlocalStatement:
        declare_names(node, table_.scopes[current].nonlocals);
        return true;
      default:
        return true;
    }
  }

  // Makes the scope of a lambda, class or function (the range of its body) and binds the
  // parameters at position 0. The body is then scanned in the new scope and every other
  // child (name, defaults, annotations, bases) in the enclosing one.
  bool enter_scope(TSNode node, uint32_t current, ScopeKind kind, Frame& children) {
    TSNode body = field(node, grammar_.body);
    if (ts_node_is_null(body)) return false;
    uint32_t scope = append_scope(kind, body, current);
    TSNode parameters = field(node, grammar_.parameters);
    if (!ts_node_is_null(parameters)) bind_parameters(parameters, scope);
    children = Frame{current, scope, body.id};
    return true;
  }

  void bind_parameters(TSNode parameters, uint32_t scope) {
    ts_tree_cursor_reset(&children_, parameters);
    if (!ts_tree_cursor_goto_first_child(&children_)) return;
    do {
      TSNode p = ts_tree_cursor_current_node(&children_);
      if (!ts_node_is_named(p)) continue;
      NodeKind kind = grammar_.kind(p);
      if (kind == NodeKind::Identifier || kind == NodeKind::TuplePattern) {
        bind_target(p, scope, 0);
      } else if (TSNode name = field(p, grammar_.name); !ts_node_is_null(name)) {
        bind_target(name, scope, 0);  // default_parameter, typed_default_parameter
      } else if (kind == NodeKind::ListSplatPattern || kind == NodeKind::DictionarySplatPattern) {
        bind_target(p, scope, 0);
      } else if (kind == NodeKind::TypedParameter) {
        // `name: type` has no name field: the identifier or splat comes first.
        TSNode first = ts_node_named_child(p, 0);
        if (!ts_node_is_null(first)) bind_target(first, scope, 0);
      }
    } while (ts_tree_cursor_goto_next_sibling(&children_));
  }

  void bind_field(TSNode node, TSFieldId id, uint32_t scope, uint64_t position) {
    TSNode target = field(node, id);
    if (!ts_node_is_null(target)) bind_target(target, scope, position);
  }

  // Binds every identifier of an assignment target; attributes and subscripts bind nothing
  // and are not looked into. Walks with its own cursor instead of recursing.
  void bind_target(TSNode node, uint32_t scope, uint64_t position) {
    ts_tree_cursor_reset(&target_, node);
    size_t depth = 0;
    for (;;) {
      TSNode current = ts_tree_cursor_current_node(&target_);
      bool descend = false;
      if (depth == 0 || ts_node_is_named(current)) {
        switch (grammar_.kind(current)) {
          case NodeKind::Attribute:
          case NodeKind::Subscript:
            break;
          case NodeKind::Identifier:
            if (auto text = node_text(current)) define_binding(scope, *text, position, std::nullopt);
            break;
          default:
            descend = true;
        }
      }
      if (descend && ts_tree_cursor_goto_first_child(&target_)) {
        ++depth;
        continue;
      }
      for (;;) {
        if (depth == 0) return;
        if (ts_tree_cursor_goto_next_sibling(&target_)) break;
        ts_tree_cursor_goto_parent(&target_);
        --depth;
      }
    }
  }

  // Every name of an import takes effect at the statement's start, with its qualified
  // target. `module` is the verbatim module text of a from-import, relative dots included.
  void bind_imports(TSNode statement, uint32_t scope, std::optional<std::string_view> module) {
    uint64_t position = ts_node_start_byte(statement);
    ts_tree_cursor_reset(&children_, statement);
    if (!ts_tree_cursor_goto_first_child(&children_)) return;
    do {
      if (grammar_.name == 0 || ts_tree_cursor_current_field_id(&children_) != grammar_.name) continue;
      TSNode child = ts_tree_cursor_current_node(&children_);
      std::optional<std::string_view> text;
      std::optional<std::string_view> alias;
      if (grammar_.kind(child) == NodeKind::AliasedImport) {
        text = node_text(field(child, grammar_.name));
        if (!text) continue;
        TSNode alias_node = field(child, grammar_.alias);
        if (!ts_node_is_null(alias_node)) {
          alias = node_text(alias_node);
          if (!alias) continue;
        }
      } else {
        text = node_text(child);
        if (!text) continue;
      }
      std::string target;
      if (module) {
        target.reserve(module->size() + 1 + text->size());
        target.append(*module).append(".").append(*text);
      }
      if (alias) {
        if (!module) target.assign(*text);
        define_binding(scope, *alias, position, std::move(target));
      } else {
        std::string_view head = text->substr(0, text->find('.'));
        if (!module) target.assign(head);
        define_binding(scope, head, position, std::move(target));
      }
    } while (ts_tree_cursor_goto_next_sibling(&children_));
  }

  // `global` and `nonlocal` hold for the whole scope, before and after the statement.
  void declare_names(TSNode statement, NameSet& names) {
    ts_tree_cursor_reset(&children_, statement);
    if (!ts_tree_cursor_goto_first_child(&children_)) return;
    do {
      TSNode child = ts_tree_cursor_current_node(&children_);
      if (!ts_node_is_named(child)) continue;
      if (auto text = node_text(child); text && names.find(*text) == names.end()) names.emplace(*text);
    } while (ts_tree_cursor_goto_next_sibling(&children_));
  }

  void define_binding(uint32_t scope, std::string_view name, uint64_t position, std::optional<std::string> target) {
    auto& bindings = table_.scopes[scope].bindings;
    auto it = bindings.find(name);
    if (it == bindings.end()) it = bindings.emplace(std::string(name), std::vector<Binding>{}).first;
    it->second.push_back(Binding{std::move(target), position});
  }

  uint32_t append_scope(ScopeKind kind, TSNode range, uint32_t parent) {
    Scope scope;
    scope.kind = kind;
    scope.start_byte = ts_node_start_byte(range);
    scope.end_byte = ts_node_end_byte(range);
    scope.parent = parent;
    table_.scopes.push_back(std::move(scope));
    return static_cast<uint32_t>(table_.scopes.size() - 1);
  }

  std::optional<std::string_view> node_text(TSNode node) const {
    if (ts_node_is_null(node)) return std::nullopt;
    uint32_t start = ts_node_start_byte(node);
    uint32_t end = ts_node_end_byte(node);
    if (start > end || end > source_.size()) return std::nullopt;
    return source_.substr(start, end - start);
  }

  const Grammar& grammar_;
  std::string_view source_;
  TSNode root_;
  TSTreeCursor walk_;
  TSTreeCursor children_;  // loops over one node's children (parameters, imports, names)
  TSTreeCursor target_;    // assignment-target walks, run from inside those loops
  std::vector<Frame> frames_;
  ScopeTable table_;
};

}  // namespace

ScopeTable build_scopes(TSNode root, std::string_view source) {
  if (ts_node_is_null(root)) {
    ScopeTable table;
    table.scopes.push_back(Scope{});
    return table;
  }
  std::optional<Grammar> other;
  const Grammar& grammar = grammar_for(ts_tree_language(root.tree), other);
  return ScopeBuilder(grammar, root, source).build();
}

}  // namespace vorkel
