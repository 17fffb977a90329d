#include "query/resolver/build_scopes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "query/syntax/python_grammar.h"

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

// What the walk needs to know of one grammar symbol.
struct SymbolInfo {
  NodeKind kind = NodeKind::Other;
  bool named = false;
  // Nothing below a node of this kind has an effect (leaves, and names inside imports and
  // declarations), so an error-free node of it is not descended into.
  bool barren = false;
  // An expression-like kind without an effect of its own: the only nodes with an effect that
  // can sit below it are lambdas, comprehensions, `:=` and `as` patterns, each of which
  // shows its keyword or operator in the text.
  bool expression = false;
};

struct Grammar {
  explicit Grammar(const PythonGrammar& ids)
      : language(ids.language),
        body(ids.body),
        parameters(ids.parameters),
        name(ids.name),
        left(ids.left),
        alias(ids.alias),
        module_name(ids.module_name) {
    const TSLanguage* lang = ids.language;
    static constexpr std::pair<const char*, NodeKind> kKinds[] = {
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
    static constexpr const char* kBarren[] = {
        "import_statement", "import_from_statement", "future_import_statement", "global_statement",
        "nonlocal_statement", "dotted_name", "aliased_import", "relative_import", "import_prefix",
        "identifier", "integer", "float", "comment", "string_start", "string_content", "string_end",
        "escape_sequence", "true", "false", "none", "ellipsis", "line_continuation",
        "keyword_separator", "positional_separator", "wildcard_import", "type_conversion",
    };
    static constexpr const char* kExpressions[] = {
        "call", "attribute", "subscript", "argument_list", "keyword_argument", "binary_operator",
        "boolean_operator", "comparison_operator", "not_operator", "unary_operator",
        "conditional_expression", "parenthesized_expression", "tuple", "list", "set", "dictionary",
        "pair", "string", "concatenated_string", "interpolation", "format_specifier", "await",
        "list_splat", "dictionary_splat", "parenthesized_list_splat", "slice", "expression_list",
        "yield", "type", "generic_type", "union_type", "constrained_type", "member_type",
        "splat_type", "decorator", "parameters", "lambda_parameters", "default_parameter",
        "typed_default_parameter", "typed_parameter",
    };
    uint32_t count = ts_language_symbol_count(lang);
    symbols.assign(count, SymbolInfo{});
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
      // Every kind above is a named node; a keyword such as `lambda` shares the text.
      if (ts_language_symbol_type(lang, static_cast<TSSymbol>(symbol)) != TSSymbolTypeRegular) continue;
      const char* name = ts_language_symbol_name(lang, static_cast<TSSymbol>(symbol));
      if (!name) continue;
      SymbolInfo& info = symbols[symbol];
      info.named = true;
      for (const auto& [kind_name, kind] : kKinds) {
        if (std::strcmp(name, kind_name) == 0) info.kind = kind;
      }
      for (const char* barren_name : kBarren) {
        if (std::strcmp(name, barren_name) == 0) info.barren = true;
      }
      for (const char* expression_name : kExpressions) {
        if (std::strcmp(name, expression_name) == 0) info.expression = true;
      }
    }
  }

  const SymbolInfo& info(TSNode node) const {
    static constexpr SymbolInfo kErrorInfo{NodeKind::Other, true, false};
    static constexpr SymbolInfo kUnknownInfo{};
    TSSymbol symbol = ts_node_symbol(node);
    if (symbol < symbols.size()) return symbols[symbol];
    return symbol == static_cast<TSSymbol>(-1) ? kErrorInfo : kUnknownInfo;
  }
  NodeKind kind(TSNode node) const { return info(node).kind; }

  const TSLanguage* language;
  std::vector<SymbolInfo> symbols;  // indexed by symbol
  TSFieldId body = 0, parameters = 0, name = 0, left = 0, alias = 0, module_name = 0;
};

// Python is the only grammar the tool parses; its table is made once and only read after.
const Grammar& grammar_for(const TSLanguage* language, std::optional<Grammar>& other) {
  static const Grammar python(python_grammar());
  if (language == python.language) return python;
  return other.emplace(grammar_ids(language));
}

TSNode field(TSNode node, TSFieldId id) {
  return id == 0 ? TSNode{} : ts_node_child_by_field_id(node, id);
}

// Start offsets of every text that may begin a lambda, a comprehension's `for`, a `:=` or an
// `as` pattern: the keyword followed by anything but an ASCII word byte, or `:=`. A superset
// is harmless (strings, comments and words such as `has(` only cost a descent); missing one
// would lose bindings, so no boundary is required before the word.
void find_marks_of(std::string_view source, std::string_view text, bool word, std::vector<uint32_t>& out) {
  std::string_view searched = source.substr(0, std::min<size_t>(source.size(), UINT32_MAX));
  for_each_occurrence(searched, text, [&](size_t found) {
    size_t after = found + text.size();
    if (!word || after >= source.size() || !is_word_byte(source[after])) {
      out.push_back(static_cast<uint32_t>(found));
    }
  });
}

std::vector<uint32_t> find_scope_marks(std::string_view source) {
  std::vector<uint32_t> lambdas, fors, walruses, ases;
  find_marks_of(source, "lambda", true, lambdas);
  find_marks_of(source, "for", true, fors);
  find_marks_of(source, ":=", false, walruses);
  find_marks_of(source, "as", true, ases);
  std::vector<uint32_t> first, second, marks;
  std::merge(lambdas.begin(), lambdas.end(), fors.begin(), fors.end(), std::back_inserter(first));
  std::merge(walruses.begin(), walruses.end(), ases.begin(), ases.end(), std::back_inserter(second));
  marks.reserve(first.size() + second.size());
  std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(marks));
  return marks;
}

// A lookup finds the binding in effect by a binary search on position, so each list is kept
// in position order; a stable sort keeps equal positions in the order made, which decides
// between them. The walk makes most lists in that order already, but not all: in
// `x = (x := 1)` the assignment's binding is made before the earlier walrus.
void order_bindings(std::pmr::vector<Binding>& bindings) {
  auto by_position = [](const Binding& a, const Binding& b) { return a.position < b.position; };
  if (!std::is_sorted(bindings.begin(), bindings.end(), by_position)) {
    std::stable_sort(bindings.begin(), bindings.end(), by_position);
  }
  uint64_t first_import = UINT64_MAX;
  for (const Binding& binding : bindings) {
    if (binding.target) {
      first_import = binding.position;
      break;
    }
  }
  for (Binding& binding : bindings) binding.after_import = first_import < binding.position;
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
    Scope module(memory_);
    module.kind = ScopeKind::Module;
    module.start_byte = ts_node_start_byte(root_);
    module.end_byte = ts_node_end_byte(root_);
    scopes_.push_back(std::move(module));
    marks_ = find_scope_marks(source_);
    walk();
    finish();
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
    if (!collect_bindings(root_, grammar_.kind(root_), 0, children)) return;
    ts_tree_cursor_reset(&walk_, root_);
    if (!ts_tree_cursor_goto_first_child(&walk_)) return;
    frames_.clear();
    frames_.push_back(children);
    for (;;) {
      TSNode node = ts_tree_cursor_current_node(&walk_);
      const SymbolInfo& info = grammar_.info(node);
      if (info.named && !(info.expression && is_inert(node))) {
        const Frame& up = frames_.back();
        uint32_t scope = node.id == up.body_id ? up.body_scope : up.scope;
        if (collect_bindings(node, info.kind, scope, children) && (!info.barren || ts_node_has_error(node)) &&
            ts_tree_cursor_goto_first_child(&walk_)) {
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

  // True when nothing below an expression-like node can have an effect: no mark inside its
  // range. The walk meets nodes in order of their start, so the mark cursor only advances.
  bool is_inert(TSNode node) {
    uint32_t start = ts_node_start_byte(node);
    while (next_mark_ < marks_.size() && marks_[next_mark_] < start) ++next_mark_;
    bool marked = next_mark_ < marks_.size() && marks_[next_mark_] < ts_node_end_byte(node);
    return !marked && !ts_node_has_error(node);
  }

  // Readies the finished table for lookups: the bindings in position order with their
  // flags, and the index of the scopes' ranges.
  void finish() {
    std::vector<ScopeIndex::Range> ranges;
    ranges.reserve(scopes_.size());
    for (Scope& scope : scopes_) {
      ranges.push_back(ScopeIndex::Range{scope.start_byte, scope.end_byte});
      for (auto& [name, bindings] : scope.bindings) order_bindings(bindings);
    }
    table_.set_index(ScopeIndex(ranges));
  }

  // The effect of one node; returns whether its named children are to be visited, and
  // fills `children` with the scopes to visit them in.
  bool collect_bindings(TSNode node, NodeKind kind, uint32_t current, Frame& children) {
    children = Frame{current, current, nullptr};
    uint64_t position = ts_node_start_byte(node);
    switch (kind) {
      case NodeKind::Lambda:
        return enter_scope(node, current, ScopeKind::Lambda, children);
      case NodeKind::ClassDefinition:
      case NodeKind::FunctionDefinition: {
        TSNode name = field(node, grammar_.name);
        if (auto text = node_text(name)) define_binding(current, *text, position, std::nullopt);
        ScopeKind scope_kind = kind == NodeKind::ClassDefinition ? ScopeKind::Class : ScopeKind::Function;
        return enter_scope(node, current, scope_kind, children);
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
        declare_names(node, scopes_[current].globals);
        return true;
      case NodeKind::NonlocalStatement:
        declare_names(node, scopes_[current].nonlocals);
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
      const SymbolInfo& info = grammar_.info(current);
      if (depth == 0 || info.named) {
        switch (info.kind) {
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
      std::pmr::string target(memory_);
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

  void define_binding(uint32_t scope, std::string_view name, uint64_t position,
                      std::optional<std::pmr::string> target) {
    auto& bindings = scopes_[scope].bindings;
    auto it = bindings.find(name);
    if (it == bindings.end()) {
      // The map hands its arena on to the key and the list it constructs.
      it = bindings.emplace(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple()).first;
    }
    it->second.push_back(Binding{std::move(target), position});
  }

  uint32_t append_scope(ScopeKind kind, TSNode range, uint32_t parent) {
    Scope scope(memory_);
    scope.kind = kind;
    scope.start_byte = ts_node_start_byte(range);
    scope.end_byte = ts_node_end_byte(range);
    scope.parent = parent;
    scopes_.push_back(std::move(scope));
    return static_cast<uint32_t>(scopes_.size() - 1);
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
  std::vector<uint32_t> marks_;
  size_t next_mark_ = 0;
  ScopeTable table_;
  std::pmr::memory_resource* memory_ = table_.memory();
  std::pmr::vector<Scope>& scopes_ = table_.scopes_to_fill();
};

}  // namespace

ScopeTable build_scopes(TSNode root, std::string_view source) {
  if (ts_node_is_null(root)) {
    ScopeTable table;
    table.scopes_to_fill().emplace_back(table.memory());
    return table;
  }
  std::optional<Grammar> other;
  const Grammar& grammar = grammar_for(ts_tree_language(root.tree), other);
  return ScopeBuilder(grammar, root, source).build();
}

}  // namespace vorkel
