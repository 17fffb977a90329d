/*
 * Looks up, once per process, the tree-sitter Python grammar's numeric ids for the node kinds and
 * field names that matching compares against. grammar_ids resolves each name for a given language,
 * and python_grammar caches its result for the bundled grammar after checking that the ids
 * matching depends on exist.
 */
#include "query/syntax/python_grammar.h"

#include <cassert>
#include <string_view>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace vorkel {
namespace {

TSSymbol named_symbol(const TSLanguage* language, std::string_view name) {
  // Passing true asks for a named node kind, not an anonymous token spelled the same; tree-sitter
  // returns 0 when the grammar has no such kind.
  return ts_language_symbol_for_name(language, name.data(), static_cast<uint32_t>(name.size()),
                                     true);
}

TSFieldId field(const TSLanguage* language, std::string_view name) {
  // Tree-sitter returns 0 when the grammar has no field of this name.
  return ts_language_field_id_for_name(language, name.data(), static_cast<uint32_t>(name.size()));
}

PythonGrammar load_python_grammar() {
  PythonGrammar g = grammar_ids(tree_sitter_python());
  // Matching has no fallback for these: the grammar the tool is built with must have them.
  assert(g.call != 0 && g.class_definition != 0 && g.function_definition != 0);
  assert(g.import_statement != 0 && g.import_from_statement != 0 && g.keyword_argument != 0);
  assert(g.arguments != 0 && g.function != 0 && g.name != 0 && g.value != 0);
  return g;
}

}  // namespace

PythonGrammar grammar_ids(const TSLanguage* language) {
  PythonGrammar g;
  g.language = language;
  g.call = named_symbol(language, "call");
  g.class_definition = named_symbol(language, "class_definition");
  g.function_definition = named_symbol(language, "function_definition");
  g.import_statement = named_symbol(language, "import_statement");
  g.import_from_statement = named_symbol(language, "import_from_statement");
  g.keyword_argument = named_symbol(language, "keyword_argument");
  g.string = named_symbol(language, "string");
  g.alias = field(language, "alias");
  g.arguments = field(language, "arguments");
  g.body = field(language, "body");
  g.function = field(language, "function");
  g.left = field(language, "left");
  g.module_name = field(language, "module_name");
  g.name = field(language, "name");
  g.parameters = field(language, "parameters");
  g.value = field(language, "value");
  return g;
}

const PythonGrammar& python_grammar() {
  // Built on the first call; C++ makes concurrent first callers wait until it is initialized.
  static const PythonGrammar grammar = load_python_grammar();
  return grammar;
}

}  // namespace vorkel
