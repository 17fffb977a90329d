#pragma once

// The node kinds and field names of the tree-sitter Python grammar that matching tests,
// looked up once as symbol and field ids so the per-node tests are integer compares.

#include <tree_sitter/api.h>

namespace vorkel {

struct PythonGrammar {
  TSSymbol call = 0;
  TSSymbol class_definition = 0;
  TSSymbol function_definition = 0;
  TSSymbol import_statement = 0;
  TSSymbol import_from_statement = 0;
  TSSymbol keyword_argument = 0;

  TSFieldId arguments = 0;
  TSFieldId function = 0;
  TSFieldId name = 0;
  TSFieldId value = 0;
};

// Built on first use and never changed; safe to read from any thread.
const PythonGrammar& python_grammar();

}  // namespace vorkel
