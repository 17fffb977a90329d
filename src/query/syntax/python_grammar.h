#pragma once

// The node kinds and field names of the tree-sitter Python grammar that matching and scope
// building test, looked up once as symbol and field ids so the per-node tests are integer
// compares.

#include <tree_sitter/api.h>

namespace vorkel {

struct PythonGrammar {
  const TSLanguage* language = nullptr;

  TSSymbol call = 0;
  TSSymbol class_definition = 0;
  TSSymbol function_definition = 0;
  TSSymbol import_statement = 0;
  TSSymbol import_from_statement = 0;
  TSSymbol keyword_argument = 0;
  TSSymbol string = 0;

  TSFieldId alias = 0;
  TSFieldId arguments = 0;
  TSFieldId body = 0;
  TSFieldId function = 0;
  TSFieldId left = 0;
  TSFieldId module_name = 0;
  TSFieldId name = 0;
  TSFieldId parameters = 0;
  TSFieldId value = 0;
};

// The ids of those kinds and fields in `language`, looked up by name; 0 for any it lacks.
PythonGrammar grammar_ids(const TSLanguage* language);

// The ids in the Python grammar the tool parses with. Built on first use and never changed;
// safe to read from any thread.
const PythonGrammar& python_grammar();

}  // namespace vorkel
