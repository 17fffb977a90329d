/*
 * Tests build_scopes by parsing small Python sources with the project's parser and checking the
 * resulting table: scope order, kinds, parents, byte ranges, the names each scope binds, import
 * targets, binding positions, and global and nonlocal declarations. Each source is kept next to
 * its tree and table, so the scopes' byte ranges can be turned back into text. The last test runs
 * parsing, scope building and one lookup through resolve_dotted_name_at on a small stack, over
 * inputs nested tens of thousands of levels deep.
 */
#include "query/resolver/build_scopes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "query/resolver/resolve_name.h"
#include "query/resolver/test_hooks.h"
#include "query/syntax/python_parser.h"
#include "small_stack.h"

namespace vorkel {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Owns the source text together with its tree and table, because scope ranges and binding
// positions are byte offsets into this exact string.
struct Built {
  std::string source;
  SyntaxTree tree;
  ScopeTable table;
};

// Moves the source into the result before parsing, so the offsets refer to the stored copy. Uses
// EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
Built build(std::string source) {
  Built built;
  built.source = std::move(source);
  auto parser = new_python_parser();
  EXPECT_TRUE(parser.ok());
  auto tree = parse_source(*parser, "t.py", built.source);
  EXPECT_TRUE(tree.ok()) << tree.error();
  // On a parse failure the table stays default-built, and the caller's own checks then fail on it.
  if (!tree.ok()) return built;
  built.tree = std::move(tree).value();
  built.table = build_scopes(built.tree.root(), built.source);
  return built;
}

// Slices the source by a scope's start and end bytes and trims surrounding white space, so
// expectations can leave out indentation and trailing newlines; at() throws on a bad index instead
// of reading past the table.
std::string scope_text(const Built& built, size_t index) {
  const Scope& scope = built.table.scopes().at(index);
  return std::string(trim_white_space(built.source.substr(scope.start_byte, scope.end_byte - scope.start_byte)));
}

// "target@position" for each binding of `name` in `scope`, "-" for no target.
std::vector<std::string> bindings_of(const Built& built, size_t scope, const std::string& name) {
  std::vector<std::string> out;
  const auto& bindings = built.table.scopes().at(scope).bindings;
  auto it = bindings.find(name);
  if (it == bindings.end()) return out;
  for (const Binding& binding : it->second) {
    // A binding with no target (an assignment, parameter or definition) prints as "-"; an import
    // prints its dotted target, and the position is a byte offset.
    out.push_back(std::string(binding.target ? std::string_view(*binding.target) : "-") + "@" +
                  std::to_string(binding.position));
  }
  return out;
}

// Flattens a scope's bound names for the unordered matchers; the map's own iteration order is not
// relied on.
std::vector<std::string> names_in(const NameMap<std::pmr::vector<Binding>>& bindings) {
  std::vector<std::string> names;
  for (const auto& [name, list] : bindings) names.emplace_back(name);
  return names;
}

std::vector<std::string> names_in(const NameSet& set) {
  std::vector<std::string> names;
  for (const auto& name : set) names.emplace_back(name);
  return names;
}

// Checks the numbering order: the function scope is numbered 3, before the lambda in its own
// default (4), even though that lambda's text comes first. So index order follows definitions, not
// start bytes. Function and lambda ranges cover only their bodies.
TEST(BuildScopesTest, ScopesInPreOrderWithKindsRangesAndParents) {
  Built built = build(
      "import os\n"
      "class A(Base):\n"
      "    x = [i for i in y]\n"
      "    def m(self, k=lambda: 0) -> int:\n"
      "        return (j for j in k)\n"
      "f = lambda a: a\n");
  const auto& scopes = built.table.scopes();
  ASSERT_EQ(scopes.size(), 7u);
  struct Expected {
    ScopeKind kind;
    std::optional<size_t> parent;
    std::string text;
  } expected[] = {
      {ScopeKind::Module, std::nullopt, std::string(trim_white_space(built.source))},
      {ScopeKind::Class, 0, "x = [i for i in y]\n    def m(self, k=lambda: 0) -> int:\n        return (j for j in k)"},
      {ScopeKind::Comprehension, 1, "[i for i in y]"},
      {ScopeKind::Function, 1, "return (j for j in k)"},
      // The default value is scanned in the class scope, where the definition stands.
      {ScopeKind::Lambda, 1, "0"},
      {ScopeKind::Comprehension, 3, "(j for j in k)"},
      {ScopeKind::Lambda, 0, "a"},
  };
  for (size_t i = 0; i < scopes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scopes[i].kind, expected[i].kind);
    EXPECT_EQ(scopes[i].parent, expected[i].parent);
    EXPECT_EQ(scope_text(built, i), expected[i].text);
  }
  // Names only read (Base, y, int) never appear; the class binds the method name, and the module
  // binds the class and the assigned lambda.
  EXPECT_THAT(names_in(scopes[0].bindings), UnorderedElementsAre("os", "A", "f"));
  EXPECT_THAT(names_in(scopes[1].bindings), UnorderedElementsAre("x", "m"));
  EXPECT_THAT(names_in(scopes[2].bindings), UnorderedElementsAre("i"));
  EXPECT_THAT(names_in(scopes[3].bindings), UnorderedElementsAre("self", "k"));
  // The default's lambda takes no parameters, so its scope binds nothing.
  EXPECT_TRUE(scopes[4].bindings.empty());
  EXPECT_THAT(names_in(scopes[5].bindings), UnorderedElementsAre("j"));
  EXPECT_THAT(names_in(scopes[6].bindings), UnorderedElementsAre("a"));
}

// An import binding sits at the start of its statement, not at its alias. A relative module keeps
// its dots and joins the name with one more: "." and x give "..x". A plain dotted import binds its
// first component, and a wildcard binds nothing.
TEST(BuildScopesTest, ImportTargetsAndPositions) {
  std::string source =
      "import a.b as c, d.e\n"
      "from . import x\n"
      "from .m import (y as z, w.v)\n"
      "from q import *\n"
      "import g as h, k as h\n";
  Built built = build(source);
  // Turns the start of a statement into the expected "@offset" suffix.
  auto at = [&](const char* text) { return "@" + std::to_string(source.find(text)); };
  EXPECT_THAT(bindings_of(built, 0, "c"), ElementsAre("a.b@0"));
  EXPECT_THAT(bindings_of(built, 0, "d"), ElementsAre("d@0"));
  EXPECT_THAT(bindings_of(built, 0, "x"), ElementsAre("..x" + at("from . ")));
  EXPECT_THAT(bindings_of(built, 0, "z"), ElementsAre(".m.y" + at("from .m")));
  EXPECT_THAT(bindings_of(built, 0, "w"), ElementsAre(".m.w.v" + at("from .m")));
  // Both bindings of h share one position and keep their written order; a lookup takes the last
  // one made, so k wins.
  EXPECT_THAT(bindings_of(built, 0, "h"), ElementsAre("g" + at("import g"), "k" + at("import g")));
  EXPECT_THAT(names_in(built.table.scopes()[0].bindings), UnorderedElementsAre("c", "d", "x", "z", "w", "h"));
}

// Parameters are bound at position 0, before any use in the body, whatever their kind
// (positional-only, annotated, splat, default). A later assignment to p adds a second binding.
// global and nonlocal names go into their own sets, not into bindings.
TEST(BuildScopesTest, ParametersAtZeroAndDeclarations) {
  std::string source =
      "def f(p, /, t: int, *args: str, q=1, u: int = 2, **kw):\n"
      "    global g, g2\n"
      "    nonlocal n\n"
      "    p = 3\n";
  Built built = build(source);
  ASSERT_EQ(built.table.scopes().size(), 2u);
  const Scope& function = built.table.scopes()[1];
  EXPECT_THAT(names_in(function.bindings), UnorderedElementsAre("p", "t", "args", "q", "u", "kw"));
  EXPECT_THAT(bindings_of(built, 1, "p"), ElementsAre("-@0", "-@" + std::to_string(source.find("p = 3"))));
  EXPECT_THAT(bindings_of(built, 1, "kw"), ElementsAre("-@0"));
  EXPECT_THAT(names_in(function.globals), UnorderedElementsAre("g", "g2"));
  EXPECT_THAT(names_in(function.nonlocals), ElementsAre("n"));
  // The definition binds f at the start of its statement, which is offset 0 here.
  EXPECT_THAT(bindings_of(built, 0, "f"), ElementsAre("-@0"));
}

// An empty source still yields the module scope, so lookups always have scope 0 to fall back on.
TEST(BuildScopesTest, EmptySource) {
  Built built = build("");
  ASSERT_EQ(built.table.scopes().size(), 1u);
  EXPECT_EQ(built.table.scopes()[0].kind, ScopeKind::Module);
  EXPECT_TRUE(built.table.scopes()[0].bindings.empty());
}

// Real files nest thousands of levels deep; neither the scope walk nor a lookup may recurse
// per level. Run on a stack the size of a scan worker's.
TEST(BuildScopesTest, DeepNestingOnAWorkerSizedStack) {
  // Each case nests one construct 60000 times: brackets, a left-leaning chain of additions, a
  // nested list used as an assignment target, and 30000 lambdas that each bind np.
  const int depth = 60000;
  std::string np = "import numpy as np\n";
  struct Case {
    const char* name;
    std::string source;
    Resolution expected;
  } cases[] = {
      {"brackets", np + "x = " + std::string(depth, '[') + "np.array(x)" + std::string(depth, ']') + "\n",
       Resolution::resolved("numpy.array")},
      {"operators", [&] {
         std::string s = np + "x = np.array(x)";
         for (int i = 0; i < depth; ++i) s += " + a";
         return s + "\n";
       }(),
       Resolution::resolved("numpy.array")},
      {"target", np + std::string(depth, '[') + "np" + std::string(depth, ']') + " = v\nnp.array(x)\n", Resolution::local()},
      {"lambdas", [&] {
         std::string s = np + "f = ";
         for (int i = 0; i < depth / 2; ++i) s += "lambda np: ";
         return s + "np.array(x)\n";
       }(),
       Resolution::local()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resolution got;
    size_t scopes = 0;
    // The parser, the scope builder and the lookup all run on the worker-sized stack, so recursion
    // per level in any of them would overflow it.
    ASSERT_TRUE(run_on_stack(kWorkerStackSize, [&] {
      auto parser = new_python_parser();
      auto tree = parse_source(*parser, "deep.py", c.source);
      if (!tree.ok()) {
        ADD_FAILURE() << tree.error().substr(0, 200);
        return;
      }
      ScopeTable table = build_scopes(tree->root(), c.source);
      scopes = table.scopes().size();
      // find locates the first np.array. In the target case that is the use after the assignment,
      // which the assignment hides from the import, hence Local.
      got = resolve_dotted_name_at(table, c.source.find("np.array"), "np.array");
    }));
    EXPECT_EQ(to_string(got), to_string(c.expected));
    if (std::string_view(c.name) == "lambdas") {
      // One scope per lambda plus the module scope: 30000 + 1.
      EXPECT_EQ(scopes, size_t(depth / 2 + 1));
    }
  }
}

}  // namespace
}  // namespace vorkel
