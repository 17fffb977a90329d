// The patched grammar scanner (cmake/python-scanner-comment-runs.patch) against the
// unpatched one: the input parsed by both must give the same tree, node for node, with the
// same kinds, byte ranges, error and missing nodes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "query/syntax/python_parser.h"
#include "syntax_outline.h"

extern "C" const TSLanguage* tree_sitter_python(void);
extern "C" const TSLanguage* tree_sitter_python_unpatched(void);

namespace {

std::string outline(const TSLanguage* language, std::string_view source) {
  // A parser per input, as in the other harnesses: it keeps freed subtrees for reuse.
  vorkel::PythonParser parser(ts_parser_new());
  vorkel::fuzz::check(ts_parser_set_language(parser.get(), language));
  vorkel::SyntaxTree tree(ts_parser_parse_string(parser.get(), nullptr, source.data(),
                                                 static_cast<uint32_t>(source.size())));
  vorkel::fuzz::check(tree != nullptr);
  return vorkel::syntax_outline(tree.root());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source = vorkel::fuzz::as_text(data, size);
  std::string patched = outline(tree_sitter_python(), source);
  std::string unpatched = outline(tree_sitter_python_unpatched(), source);
  if (patched != unpatched) {
    std::fprintf(stderr, "patched:   %s\nunpatched: %s\n", patched.c_str(), unpatched.c_str());
    vorkel::fuzz::check(false);
  }
  return 0;
}
