/*
 * Tests parse_source end to end on valid and broken texts, then the parts it is built from: the
 * message built for a row and column, the search for the first ERROR or MISSING node, and how the
 * grammar is refused. Error cases compare the whole message, so a change to the wording, the
 * 1-based numbering, the byte columns or the line trimming shows up here. The deep-nesting test
 * runs on a bounded stack, so the error search must keep working without recursion.
 */
#include "query/syntax/python_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "query/syntax/test_hooks.h"
#include "small_stack.h"

namespace vorkel {
namespace {

// Returns the parser even after a failed check, so each test can go on. The EXPECT above shows the
// runtime's message in the failure.
PythonParser make_parser() {
  auto parser = new_python_parser();
  EXPECT_TRUE(parser.ok()) << parser.error();
  return std::move(parser).value();
}

TEST(PythonParserTest, ValidTextsGiveATree) {
  PythonParser parser = make_parser();
  // The empty text and the comment-only text still give a root of kind module, not an error.
  for (std::string_view source : {"", "# only a comment\n# and another", "x = 1\n", "def f(a, *b, **c):\n    return a\n"}) {
    auto tree = parse_source(parser, "ok.py", source);
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_STREQ(ts_node_type(tree->root()), "module");
  }
}

struct SyntaxErrorCase {
  const char* name;
  std::string source;
  std::string message;
};

class SyntaxErrorTest : public testing::TestWithParam<SyntaxErrorCase> {};

// Each case is parsed under the same path, and its error text is compared with the expected
// message as a whole.
TEST_P(SyntaxErrorTest, FirstErrorBecomesTheMessage) {
  PythonParser parser = make_parser();
  auto tree = parse_source(parser, "pkg/mod.py", GetParam().source);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyntaxErrorTest,
    testing::Values(
        SyntaxErrorCase{"ThirdLineAfterBlanks", "x = 1\ny = 2\n    )\n", "pkg/mod.py:3:5: invalid Python syntax: )"},
        // é is two bytes, so the error after "é=1" starts at byte column 4.
        SyntaxErrorCase{"ColumnCountsBytes", "\xc3\xa9=1 2\n", "pkg/mod.py:1:4: invalid Python syntax: \xc3\xa9=1 2"},
        SyntaxErrorCase{"CrLfLineEnds", "x = 1\r\ny = = 2\r\nz = 3\r\n", "pkg/mod.py:2:5: invalid Python syntax: y = = 2"},
        // A lone CR does not end the quoted line; at its ends it is trimmed as white space.
        SyntaxErrorCase{"LoneCrInsideLine", "x = 1\ry = = 2\r\n", "pkg/mod.py:1:5: invalid Python syntax: x = 1\ry = = 2"},
        SyntaxErrorCase{"LoneCrAtLineStart", "\rx = = 1\n", "pkg/mod.py:1:6: invalid Python syntax: x = = 1"},
        SyntaxErrorCase{"UnicodeWhiteSpaceTrimmed", "x = 1\n\xe3\x80\x80)\xe3\x80\x80\n", "pkg/mod.py:2:1: invalid Python syntax: )"},
        SyntaxErrorCase{"LastLineWithoutLineFeed", "x = 1\n)", "pkg/mod.py:2:1: invalid Python syntax: )"},
        SyntaxErrorCase{"TwoErrorsGiveTheFirst", "a = = 1\nb = = 2\n", "pkg/mod.py:1:5: invalid Python syntax: a = = 1"},
        SyntaxErrorCase{"EarlierSiblingBeforeDeeperLaterError",
                        "def f():\n    if x:\n        y = = 2\nz = = 3\n",
                        "pkg/mod.py:3:13: invalid Python syntax: y = = 2"},
        SyntaxErrorCase{"MissingNode", "(:x\n", "pkg/mod.py:1:2: invalid Python syntax: (:x"}),
    [](const testing::TestParamInfo<SyntaxErrorCase>& info) { return std::string(info.param.name); });

TEST(PythonParserTest, PathIsShownAsLossyText) {
  PythonParser parser = make_parser();
  // The byte after "dir/" is not valid UTF-8. The message must replace it and keep the rest of the
  // path as it is.
  auto tree = parse_source(parser, "dir/\xff" "bad.py", "x = = 1\n");
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error(), "dir/\xef\xbf\xbd" "bad.py:1:5: invalid Python syntax: x = = 1");
}

// parse_source passes no old tree to the runtime, so a parse after a failed one starts fresh on
// the same parser.
TEST(PythonParserTest, ParserStaysUsableAfterAFailedParse) {
  PythonParser parser = make_parser();
  ASSERT_FALSE(parse_source(parser, "a.py", "def (:\n").ok());
  std::string source = "import os\n";
  auto tree = parse_source(parser, "b.py", source);
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_STREQ(ts_node_type(ts_node_named_child(tree->root(), 0)), "import_statement");
}

TEST(PythonParserTest, NoTreeFromTheRuntime) {
  // A parser without a language returns no tree.
  PythonParser bare(ts_parser_new());
  // The lossy path also applies to the no-tree message.
  auto tree = parse_source(bare, "x\xff.py", "x = 1\n");
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error(), "could not parse x\xef\xbf\xbd.py");
}

TEST(PythonParserTest, RefusedGrammarVersion) {
  // The runtime reads only the ABI version of a language before refusing it.
  for (uint32_t version : {12u, 16u}) {
    // Every word past the first is zero. The versions 12 and 16 fall on either side of the 13 to
    // 15 range that the expected message names.
    alignas(16) uint32_t fake_language[64] = {version};
    auto parser = new_parser_with_language(reinterpret_cast<const TSLanguage*>(fake_language));
    ASSERT_FALSE(parser.ok());
    EXPECT_EQ(parser.error(), "failed to load Python grammar: Incompatible language version " +
                                  std::to_string(version) + ". Expected minimum 13, maximum 15");
  }
}

TEST(SyntaxErrorMessageTest, PicksAndTrimsTheLineOfTheRow) {
  struct Case {
    std::string source;
    uint32_t row, column;
    std::string message;
  } cases[] = {
      {"a\nb\n", 2, 0, "p.py:3:1: invalid Python syntax: "},  // after the final line feed
      {"a\nb\n", 7, 3, "p.py:8:4: invalid Python syntax: "},
      {"a\nb", 1, 0, "p.py:2:1: invalid Python syntax: b"},
      {"a\r\n  b c\t\r\n", 1, 2, "p.py:2:3: invalid Python syntax: b c"},
      {"\r\r\n", 0, 0, "p.py:1:1: invalid Python syntax: "},
      {"", 0, 0, "p.py:1:1: invalid Python syntax: "},
  };
  // Rows and columns are passed in as 0-based and come out 1-based. For example, row 2 in "a\nb\n"
  // is the empty line after the final LF, giving "3:1". In "\r\r\n", row 0 loses the CR before the
  // LF, and the lone CR left over is trimmed away, so the quoted line is empty.
  for (const Case& c : cases) {
    EXPECT_EQ(syntax_error_message("p.py", c.source, TSPoint{c.row, c.column}), c.message) << c.source;
  }
}

TEST(FirstErrorNodeTest, FindsErrorOrMissingBeforeAnythingInside) {
  PythonParser parser = make_parser();
  std::string clean = "x = 1\n";
  // This calls the runtime directly instead of parse_source, so the tree with errors is kept and
  // can be searched, rather than turned into a message.
  SyntaxTree tree(ts_parser_parse_string(parser.get(), nullptr, clean.data(), clean.size()));
  EXPECT_FALSE(first_error_node(tree.root()).has_value());

  std::string missing = "(:x\n";
  tree = SyntaxTree(ts_parser_parse_string(parser.get(), nullptr, missing.data(), missing.size()));
  auto node = first_error_node(tree.root());
  ASSERT_TRUE(node.has_value());
  // In "(:x" the first node the search meets is one the parser inserted, so the result is MISSING,
  // not ERROR.
  EXPECT_TRUE(ts_node_is_missing(*node));

  // The outer ERROR node comes before any error node nested inside it.
  std::string nested = "x = = (1 +)\n";
  tree = SyntaxTree(ts_parser_parse_string(parser.get(), nullptr, nested.data(), nested.size()));
  node = first_error_node(tree.root());
  ASSERT_TRUE(node.has_value());
  // first_error_node stops at the first match without going inside it. So no ancestor of the
  // result may itself be an ERROR or MISSING node, which shows the outer error came first.
  TSNode parent = ts_node_parent(*node);
  for (; !ts_node_is_null(parent); parent = ts_node_parent(parent)) {
    EXPECT_FALSE(ts_node_is_error(parent) || ts_node_is_missing(parent));
  }
}

TEST(FirstErrorNodeTest, DeepNestingOnAWorkerSizedStack) {
  // Tens of thousands of nested brackets with the error at the bottom: a search that recurses
  // per tree level overflows a 2 MiB stack.
  const int depth = 100000;
  // Here "1 +" lacks its right operand, at 100000 levels of brackets, so the error sits at the
  // very bottom of the tree.
  std::string source = "x = " + std::string(depth, '(') + "1 +" + std::string(depth, ')') + "\n";
  std::string message;
  ASSERT_TRUE(run_on_stack(kWorkerStackSize, [&] {
    auto parser = new_python_parser();
    auto tree = parse_source(*parser, "deep.py", source);
    // A tree that parses cleanly would give "parsed" here and fail the prefix check below.
    message = tree.ok() ? "parsed" : tree.error();
  }));
  EXPECT_EQ(message.rfind("deep.py:1:", 0), 0u) << message.substr(0, 200);
}

}  // namespace
}  // namespace vorkel
