/*
 * Resolves the Python grammar's node kind and field names to numeric ids once and hands the same
 * filled PythonGrammar to every caller. Each lookup asserts that the name exists, so a kind or
 * field missing from the linked grammar stops debug builds at first use rather than leaving a 0 id
 * in place.
 */
#include "query/python_grammar.h"

#include <cassert>
#include <string_view>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace vorkel {
namespace {

// The trailing true asks for a named symbol, so an anonymous token spelled the same way is not
// returned.
TSSymbol named_symbol(const TSLanguage* language, std::string_view name) {
  TSSymbol symbol =
      ts_language_symbol_for_name(language, name.data(), static_cast<uint32_t>(name.size()), true);
  assert(symbol != 0);
  return symbol;
}

TSFieldId field(const TSLanguage* language, std::string_view name) {
  TSFieldId id =
      ts_language_field_id_for_name(language, name.data(), static_cast<uint32_t>(name.size()));
  assert(id != 0);
  return id;
}

PythonGrammar load_python_grammar() {
  const TSLanguage* language = tree_sitter_python();
  PythonGrammar g;
  g.call = named_symbol(language, "call");
  g.class_definition = named_symbol(language, "class_definition");
  g.function_definition = named_symbol(language, "function_definition");
  g.import_statement = named_symbol(language, "import_statement");
  g.import_from_statement = named_symbol(language, "import_from_statement");
  g.keyword_argument = named_symbol(language, "keyword_argument");
  g.arguments = field(language, "arguments");
  g.function = field(language, "function");
  g.name = field(language, "name");
  g.value = field(language, "value");
  return g;
}

}  // namespace

const PythonGrammar& python_grammar() {
  // A function-local static is initialized once even under concurrent first calls; later calls
  // return the same object.
  static const PythonGrammar grammar = load_python_grammar();
  return grammar;
}

}  // namespace vorkel
