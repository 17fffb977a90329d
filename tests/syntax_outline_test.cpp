/*
 * Parses small Python texts and checks each outline exactly: node kinds, byte ranges, quoted
 * anonymous tokens, MISSING nodes the parser inserted and ERROR nodes.
 */
#include "syntax_outline.h"

#include <gtest/gtest.h>

#include <string>

#include "query/syntax/python_parser.h"

namespace vorkel {
namespace {

std::string outline_of(std::string_view source) {
  auto parser = new_python_parser();
  EXPECT_TRUE(parser.ok());
  // Parses with no old tree, so each outline comes from a fresh parse of `source` alone.
  SyntaxTree tree(ts_parser_parse_string(parser->get(), nullptr, source.data(), source.size()));
  return syntax_outline(tree.root());
}

TEST(SyntaxOutlineTest, WritesKindsRangesAnonymousAndInsertedNodes) {
  EXPECT_EQ(outline_of("x = 1  # c\n"),
            "(module 0-11 (expression_statement 0-5 (assignment 0-5 (identifier 0-1) (\"=\" 2-3) "
            "(integer 4-5))) (comment 7-10))");
  // Where the parser inserts a node, it is zero-width and marked.
  EXPECT_EQ(outline_of("(:x\n"),
            "(module 0-4 (expression_statement 0-3 (assignment 0-3 (tuple_pattern 0-1 (\"(\" 0-1) "
            "(MISSING \")\" 1-1)) (\":\" 1-2) (type 2-3 (identifier 2-3)))))");
  // A call left open at the end of input: the parser wraps its tokens in one ERROR node instead of
  // inserting a closing parenthesis.
  EXPECT_EQ(outline_of("f(a"),
            "(module 0-3 (ERROR 0-3 (identifier 0-1) (\"(\" 1-2) (identifier 2-3)))");
  EXPECT_EQ(outline_of("x = = 1\n"),
            "(module 0-8 (expression_statement 0-7 (assignment 0-7 (identifier 0-1) (\"=\" 2-3) "
            "(ERROR 4-5 (\"=\" 4-5)) (integer 6-7))))");
}

}  // namespace
}  // namespace vorkel
