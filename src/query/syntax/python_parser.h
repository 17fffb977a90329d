#pragma once

// Parsing Python text into tree-sitter syntax trees. A parser and its trees belong to one
// thread at a time; trees refer to byte offsets of the parsed text, which the caller keeps
// alive and unchanged while reading node texts.

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace vorkel {

class PythonParser {
 public:
  PythonParser() = default;
  explicit PythonParser(TSParser* parser) : parser_(parser) {}
  PythonParser(PythonParser&& other) noexcept : parser_(std::exchange(other.parser_, nullptr)) {}
  PythonParser& operator=(PythonParser&& other) noexcept {
    std::swap(parser_, other.parser_);
    return *this;
  }
  PythonParser(const PythonParser&) = delete;
  PythonParser& operator=(const PythonParser&) = delete;
  ~PythonParser() {
    if (parser_) ts_parser_delete(parser_);
  }

  TSParser* get() const { return parser_; }

 private:
  TSParser* parser_ = nullptr;
};

class SyntaxTree {
 public:
  SyntaxTree() = default;
  explicit SyntaxTree(TSTree* tree) : tree_(tree) {}
  SyntaxTree(SyntaxTree&& other) noexcept : tree_(std::exchange(other.tree_, nullptr)) {}
  SyntaxTree& operator=(SyntaxTree&& other) noexcept {
    std::swap(tree_, other.tree_);
    return *this;
  }
  SyntaxTree(const SyntaxTree&) = delete;
  SyntaxTree& operator=(const SyntaxTree&) = delete;
  ~SyntaxTree() {
    if (tree_) ts_tree_delete(tree_);
  }

  const TSTree* get() const { return tree_; }
  TSNode root() const { return ts_tree_root_node(tree_); }

 private:
  TSTree* tree_ = nullptr;
};

#ifndef VORKEL_PARSER_IDENTITY
#error "VORKEL_PARSER_IDENTITY comes from cmake/TreeSitter.cmake"
#endif

// The tree-sitter runtime and Python grammar that every parser here is made of, as their
// versions "{tree-sitter},{tree-sitter-python}": what holds of one text's tree, its syntax
// errors first, holds only for these two.
inline constexpr std::string_view kPythonParserIdentity = VORKEL_PARSER_IDENTITY;

// A parser set to the Python grammar, or "failed to load Python grammar: {}".
Result<PythonParser> new_python_parser();

// Parses the whole text. The first ERROR or MISSING node becomes
// "{path}:{line}:{column}: invalid Python syntax: {trimmed source line}"; a parser that
// returns no tree gives "could not parse {path}". `path` is raw bytes, shown lossily.
Result<SyntaxTree> parse_source(PythonParser& parser, std::string_view path, std::string_view source);

}  // namespace vorkel
