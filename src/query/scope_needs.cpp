#include "query/scope_needs.h"

#include <algorithm>

#include "base/text.h"
#include "query/syntax/python_grammar.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {
namespace {

constexpr std::string_view kImportKeyword = "import";

void add_pattern_needs(const NodePattern& pattern, ScopeNeeds& needs) {
  if (pattern.kind != PatternKind::Call || pattern.value.kind == ValuePredicate::Kind::Any) return;
  if (pattern.value.kind == ValuePredicate::Kind::Exact) {
    std::string_view value = pattern.value.text;
    std::string_view head = value.substr(0, value.find('.'));
    // A head the resolver can look up is an ASCII word. Another first part (an empty one
    // from a relative import, or one holding blanks) is no name of an import statement, so
    // it gives no head to look for.
    if (is_ascii_word(head)) {
      needs.heads.push_back(head);
      return;
    }
  }
  needs.any_import = true;
}

bool is_import_statement(TSNode node) {
  const PythonGrammar& grammar = python_grammar();
  TSSymbol symbol = ts_node_symbol(node);
  return symbol == grammar.import_statement || symbol == grammar.import_from_statement;
}

bool names_a_head(TSNode statement, std::string_view source, std::span<const ScopeNeeds> needs) {
  NamedDescendants walk(statement);
  while (std::optional<TSNode> node = walk.next()) {
    std::optional<std::string_view> text = node_text(*node, source);
    if (!text) continue;
    for (const ScopeNeeds& need : needs) {
      if (std::find(need.heads.begin(), need.heads.end(), *text) != need.heads.end()) return true;
    }
  }
  return false;
}

}  // namespace

ScopeNeeds query_scope_needs(const Query& query) {
  ScopeNeeds needs;
  add_pattern_needs(query.anchor, needs);
  if (!query.condition) return needs;
  std::vector<const Condition*> pending = {&*query.condition};
  while (!pending.empty()) {
    const Condition* condition = pending.back();
    pending.pop_back();
    switch (condition->kind) {
      case Condition::Kind::Relationship:
        add_pattern_needs(condition->pattern, needs);
        break;
      case Condition::Kind::Path:
        for (const NodePattern& step : condition->path) add_pattern_needs(step, needs);
        break;
      case Condition::Kind::And:
      case Condition::Kind::Or:
        pending.push_back(condition->right.get());
        pending.push_back(condition->left.get());
        break;
      case Condition::Kind::Not:
        pending.push_back(condition->left.get());
        break;
    }
  }
  return needs;
}

bool file_needs_scopes(TSNode root, std::string_view source, std::span<const ScopeNeeds> needs) {
  bool any_import = false;
  bool any_head = false;
  for (const ScopeNeeds& need : needs) {
    any_import = any_import || need.any_import;
    any_head = any_head || !need.heads.empty();
  }
  if (!any_import && !any_head) return false;
  // The keyword of an import statement is its own child, so the smallest named node around
  // it is the statement; elsewhere (a string, a comment, a longer name) it is not.
  for (size_t at = source.find(kImportKeyword); at != std::string_view::npos;
       at = source.find(kImportKeyword, at + 1)) {
    TSNode node = ts_node_named_descendant_for_byte_range(
        root, static_cast<uint32_t>(at), static_cast<uint32_t>(at + kImportKeyword.size()));
    if (!is_import_statement(node)) continue;
    if (any_import || names_a_head(node, source, needs)) return true;
  }
  return false;
}

}  // namespace vorkel
