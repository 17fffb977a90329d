/*
 * Checks name resolution in two ways. Parameterised cases parse a Python snippet, build its scope
 * table, find one call by its callee text and compare resolve_dotted_name at that call with a
 * written expectation. The same snippets, 100 randomly generated nested sources and an optional
 * corpus of real files are then compared with linear_resolver, which answers by plain scans. The
 * comparison covers the table's innermost-scope index at every offset or edge, and
 * resolve_dotted_name_at for every known name at the offsets where an answer can change.
 */
#include "query/resolver/resolve_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/os/file_io.h"
#include "bench_corpus_files.h"
#include "linear_resolver.h"
#include "query/resolver/build_scopes.h"
#include "query/resolver/test_hooks.h"
#include "query/syntax/python_parser.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {

// Lives in the namespace of Resolution, so gtest finds it by argument-dependent lookup and prints
// failures as Resolved(...), Local or Unbound.
void PrintTo(const Resolution& resolution, std::ostream* out) { *out << to_string(resolution); }

namespace {

// The node's text is the byte slice between its start and end, so the source must be the exact
// text that was parsed.
std::string_view text_of(TSNode node, std::string_view source) {
  return source.substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node));
}

// The call nodes whose callee text is `callee`, in document order.
std::vector<TSNode> calls_to(TSNode root, std::string_view source, std::string_view callee) {
  // Walks iteratively with an explicit stack, matching only calls whose function field has exactly
  // the callee text.
  std::vector<TSNode> found;
  std::vector<TSNode> stack = {root};
  while (!stack.empty()) {
    TSNode node = stack.back();
    stack.pop_back();
    if (std::string_view(ts_node_type(node)) == "call") {
      TSNode function = ts_node_child_by_field_name(node, "function", 8);
      if (!ts_node_is_null(function) && text_of(function, source) == callee) found.push_back(node);
    }
    // Children are pushed last first, so they pop in document order. An outer call is found before
    // the calls in its arguments, which is the order occurrence counts in.
    for (uint32_t i = ts_node_named_child_count(node); i-- > 0;) stack.push_back(ts_node_named_child(node, i));
  }
  return found;
}

// One named snippet, the call to resolve and the expected answer; occurrence 1 picks the second
// matching call.
struct ResolveCase {
  const char* name;
  std::string source;
  std::string callee;     // the text of the call's function field
  size_t occurrence;      // which call to it, in document order
  Resolution expected;
};

// A failing case shows its name, not its bytes.
void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.name; }

// Shorthands so case tables read as resolved("..."), kLocal and kUnbound.
Resolution resolved(std::string name) { return Resolution::resolved(std::move(name)); }
const Resolution kLocal = Resolution::local();
const Resolution kUnbound = Resolution::unbound();

class ResolveDottedNameTest : public testing::TestWithParam<ResolveCase> {};

// Each case is reported under its own name.
std::string case_name(const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; }

// Resolves at the call node's start byte, which is also where its callee begins. In "np =
// np.array(x)" that lies after the assignment's binding at the statement start, so the use sees
// the assignment.
TEST_P(ResolveDottedNameTest, ResolvesTheCalleeAtTheCall) {
  const ResolveCase& c = GetParam();
  auto parser = new_python_parser();
  ASSERT_TRUE(parser.ok());
  auto tree = parse_source(*parser, "case.py", c.source);
  ASSERT_TRUE(tree.ok()) << tree.error();
  ScopeTable table = build_scopes(tree->root(), c.source);
  std::vector<TSNode> calls = calls_to(tree->root(), c.source, c.callee);
  // Guards the index, so a case whose callee text never occurs fails with a message instead of
  // reading past the list.
  ASSERT_LT(c.occurrence, calls.size()) << "no such call in the source";
  EXPECT_EQ(resolve_dotted_name(table, calls[c.occurrence], c.callee), c.expected) << c.source;
}

// Every name the table binds or declares, a dotted text and a name it does not know.
std::vector<std::string> names_of(const ScopeTable& table) {
  std::set<std::string> names = {"unknown_name", "np.attr.f"};
  for (const Scope& scope : table.scopes()) {
    for (const auto& [name, bindings] : scope.bindings) names.emplace(name);
    for (const auto& name : scope.globals) names.emplace(name);
    for (const auto& name : scope.nonlocals) names.emplace(name);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

// Each text resolved at each offset through the index and by the plain scans.
void expect_resolves_as_linear(const ScopeTable& table, const std::vector<uint64_t>& offsets,
                               const std::vector<std::string>& texts, std::string_view source) {
  // ASSERT stops at the first disagreement; the message carries the text, the offset and the whole
  // source to reproduce it.
  for (uint64_t offset : offsets) {
    for (const std::string& text : texts) {
      ASSERT_EQ(resolve_dotted_name_at(table, offset, text), linear_resolver::resolve_dotted_name_at(table, offset, text))
          << text << " at " << offset << " in:\n" << source;
    }
  }
}

// The offsets next to every place where an answer can change: the source's ends, each
// scope's ends and each binding's position, one before and one after each. Between two of
// those places every answer stays the same.
std::vector<uint64_t> edge_offsets(const ScopeTable& table, uint64_t size) {
  std::set<uint64_t> places = {0, size};
  for (const Scope& scope : table.scopes()) {
    places.insert(scope.start_byte);
    places.insert(scope.end_byte);
    for (const auto& [name, bindings] : scope.bindings) {
      for (const Binding& binding : bindings) places.insert(binding.position);
    }
  }
  std::set<uint64_t> offsets;
  for (uint64_t place : places) {
    if (place > 0) offsets.insert(place - 1);
    offsets.insert(place);
    offsets.insert(place + 1);
  }
  return std::vector<uint64_t>(offsets.begin(), offsets.end());
}

// The innermost scope at every offset of a source, and every name at every edge.
void expect_agrees_everywhere(std::string_view source) {
  auto parser = new_python_parser();
  ASSERT_TRUE(parser.ok());
  auto tree = parse_source(*parser, "case.py", source);
  ASSERT_TRUE(tree.ok()) << tree.error() << " in:\n" << source;
  ScopeTable table = build_scopes(tree->root(), source);
  // Runs to size + 1 so the offset just past the text, which no scope holds, is compared too.
  for (uint64_t offset = 0; offset <= source.size() + 1; ++offset) {
    ASSERT_EQ(table.index().innermost(offset), linear_resolver::innermost_scope(table.scopes(), offset))
        << "innermost scope at " << offset << " in:\n" << source;
  }
  expect_resolves_as_linear(table, edge_offsets(table, source.size()), names_of(table), source);
}

TEST_P(ResolveDottedNameTest, AgreesWithTheLinearScansEverywhere) { expect_agrees_everywhere(GetParam().source); }

// Nineteen bytes, so in sources that begin with it the next statement starts at offset 19.
const std::string kNp = "import numpy as np\n";

// Import forms and their targets. A relative module keeps its dots and gains one more when joined:
// "." with x gives "..x", ".." gives "...x". Between two imports at one position the later wins.
// An import after the use in the same scope leaves the use Unbound, and so does one after a
// function that uses the name.
INSTANTIATE_TEST_SUITE_P(
    Imports, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"Alias", kNp + "np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"PlainImport", "import numpy\nnumpy.array(x)\n", "numpy.array", 0, resolved("numpy.array")},
        ResolveCase{"DottedImportBindsFirstComponent", "import os.path\nos.path.join(a)\n", "os.path.join", 0, resolved("os.path.join")},
        ResolveCase{"DottedImportAlias", "import a.b as c\nc.f()\n", "c.f", 0, resolved("a.b.f")},
        ResolveCase{"BareNameIsResolvedToo", "from m import run\nrun()\n", "run", 0, resolved("m.run")},
        ResolveCase{"FromImportAlias", "from m import x as y\ny.go()\n", "y.go", 0, resolved("m.x.go")},
        ResolveCase{"FromDottedModule", "from a.b import c\nc.d()\n", "c.d", 0, resolved("a.b.c.d")},
        ResolveCase{"FromImportAliasWithoutDots", "from m import (x as y, z)\nz()\n", "z", 0, resolved("m.z")},
        ResolveCase{"RelativeModule", "from .pkg import x\nx.run()\n", "x.run", 0, resolved(".pkg.x.run")},
        ResolveCase{"CurrentPackage", "from . import x\nx.run()\n", "x.run", 0, resolved("..x.run")},
        ResolveCase{"ParentPackage", "from .. import x\nx()\n", "x", 0, resolved("...x")},
        ResolveCase{"WildcardBindsNothing", "from m import *\nx()\n", "x", 0, kUnbound},
        ResolveCase{"RepeatedAliasLaterWins", "import x as y, z as y\ny.f()\n", "y.f", 0, resolved("z.f")},
        ResolveCase{"UseBeforeImport", "np.array(x)\n" + kNp, "np.array", 0, kUnbound},
        ResolveCase{"ImportBelowFunctionInvisibleInside", "def f():\n    np.array(x)\n" + kNp + "f()\n", "np.array", 0, kUnbound},
        ResolveCase{"ImportInsideFunction", "def f():\n    import numpy as np\n    np.array(x)\nnp.array(y)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"FunctionImportInvisibleOutside", "def f():\n    import numpy as np\nnp.array(y)\n", "np.array", 0, kUnbound},
        ResolveCase{"ReimportAfterAssignment", kNp + "np = 1\n" + kNp + "np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"UnknownName", "print(x)\n", "print", 0, kUnbound}),
    case_name);

// Non-import bindings. Once one is the latest before the use, the answer is Local if an import of
// the name is found at or further out, and Unbound if none is. Attribute and subscript targets
// bind nothing, so the import still shows through.
INSTANTIATE_TEST_SUITE_P(
    Shadowing, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"AssignedAfterImport", kNp + "np = 1\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AssignmentStatementOfTheUse", kNp + "np = np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AssignedOnlyNoImport", "np = 1\nnp.array(x)\n", "np.array", 0, kUnbound},
        ResolveCase{"AssignedBeforeImportThenAgain", "np = 1\n" + kNp + "np = 2\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AssignedInFunctionUseInFunction", kNp + "def f():\n    np = 1\n    np.array(x)\nnp.array(y)\n", "np.array", 0, kLocal},
        ResolveCase{"AssignedInFunctionUseAtModule", kNp + "def f():\n    np = 1\n    np.array(x)\nnp.array(y)\n", "np.array", 1, resolved("numpy.array")},
        ResolveCase{"AssignedLaterInFunction", kNp + "def f():\n    np.zeros()\n    np = 1\n", "np.zeros", 0, kLocal},
        ResolveCase{"AssignedLaterInFunctionNoImport", "def f():\n    np.zeros()\n    np = 1\n", "np.zeros", 0, kUnbound},
        ResolveCase{"AugmentedAssignment", kNp + "np += 1\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"TupleTarget", kNp + "a, (b, np) = v\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"StarTarget", kNp + "a, *np = v\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AttributeTargetBindsNothing", kNp + "np.x = 1\nnp.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"SubscriptTargetBindsNothing", kNp + "np[0] = 1\nnp.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"ForLoopVariable", kNp + "for np in xs:\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"WithAlias", kNp + "with open(f) as np:\n    np.read()\n", "np.read", 0, kLocal},
        ResolveCase{"ExceptAlias", kNp + "try:\n    pass\nexcept E as np:\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"WalrusInCondition", kNp + "if (np := get()):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"FunctionNameHides", kNp + "def np():\n    pass\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"ClassNameHides", kNp + "class np:\n    pass\nnp.array(x)\n", "np.array", 0, kLocal},
        // The `as` of a case pattern has no alias field in the grammar, so it binds nothing.
        ResolveCase{"CasePatternAsBindsNothing", kNp + "match v:\n    case [a] as np:\n        np.array(x)\n", "np.array", 0, resolved("numpy.array")}),
    case_name);

// Every parameter kind hides an import inside the body. Defaults and decorators stand outside the
// function's scope, which covers only its body, so they see the module import.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"Plain", kNp + "def f(np):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"Annotated", kNp + "def f(np: int):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"Default", kNp + "def f(np=1):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AnnotatedDefault", kNp + "def f(np: int = 1):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"ListSplat", kNp + "def f(*np):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"DictionarySplat", kNp + "def f(**np):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AnnotatedListSplat", kNp + "def f(*np: int):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AnnotatedDictionarySplat", kNp + "def f(**np: int):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"KeywordOnly", kNp + "def f(a, *, np):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"AfterPositionalOnly", kNp + "def f(a, /, np):\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"OtherParameterDoesNotHide", kNp + "def f(a, *, b=1, **c):\n    np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"Lambda", kNp + "g = lambda np: np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"LambdaDefault", kNp + "g = lambda a, np=1: np.array(x)\n", "np.array", 0, kLocal},
        // Defaults, annotations and decorators are evaluated in the enclosing scope.
        ResolveCase{"DefaultValueSeesEnclosingScope", kNp + "def f(np=np.zeros()):\n    pass\n", "np.zeros", 0, resolved("numpy.zeros")},
        ResolveCase{"DecoratorSeesEnclosingScope", kNp + "@np.vectorize()\ndef f(np):\n    pass\n", "np.vectorize", 0, resolved("numpy.vectorize")}),
    case_name);

// Methods, lambdas and comprehensions skip enclosing class bodies, but a nested class sees its
// outer class. A global declaration sends the lookup to the module, wherever it sits in the
// function, yet the module's bindings still count only up to the use. A nonlocal one skips the
// declaring scope.
INSTANTIATE_TEST_SUITE_P(
    Scopes, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"ClassBodySeesItsImport", "class A:\n    import numpy as np\n    y = np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"MethodDoesNotSeeClassBody", "class A:\n    import numpy as np\n    def f(self):\n        np.array(x)\n", "np.array", 0, kUnbound},
        ResolveCase{"LambdaInClassBody", "class A:\n    import numpy as np\n    g = lambda: np.array(x)\n", "np.array", 0, kUnbound},
        ResolveCase{"ComprehensionInClassBody", "class A:\n    import numpy as np\n    y = [np.array(v) for v in z]\n", "np.array", 0, kUnbound},
        ResolveCase{"NestedClassSeesOuterClassBody", "class A:\n    import numpy as np\n    class B:\n        y = np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"MethodSkipsClassToFunction", "def f():\n    import numpy as np\n    class A:\n        def g(self):\n            np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"MethodSkipsClassAssignment", kNp + "class A:\n    np = 1\n    def g(self):\n        np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"Global", kNp + "def f():\n    global np\n    np = 1\n    np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"GlobalDeclaredAfterUse", kNp + "def f():\n    np.array(x)\n    global np\n    np = 1\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"GlobalKeepsPositionRule", "def f():\n    global np\n    np.array(x)\n" + kNp, "np.array", 0, kUnbound},
        ResolveCase{"GlobalSeesModuleAssignment", kNp + "np = 1\ndef f():\n    global np\n    np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"NonlocalSkipsOwnBindings", "def outer():\n    import numpy as np\n    def inner():\n        nonlocal np\n        np = 2\n        np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"NonlocalToAssignmentHidingImport", kNp + "def outer():\n    np = 1\n    def inner():\n        nonlocal np\n        np.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"NonlocalAtOutermost", "nonlocal np\nnp = 1\nnp.array(x)\n", "np.array", 0, kUnbound},
        ResolveCase{"LocalHidingTwoLevelsOut", kNp + "def f():\n    np = 1\n    def g():\n        np = 2\n        np.array(x)\n", "np.array", 0, kLocal}),
    case_name);

// The iteration variable binds inside the comprehension's own scope. When a lambda's body is
// exactly a comprehension, both scopes share one range, and the earlier scope, the lambda, is
// taken as innermost. The comprehension's bindings are then out of sight.
INSTANTIATE_TEST_SUITE_P(
    Comprehensions, ResolveDottedNameTest,
    testing::Values(
        // The iteration variable is bound at its for clause, after the element expression.
        ResolveCase{"ElementBeforeForClause", kNp + "ys = [np.array(v) for np in vs]\n", "np.array", 0, kLocal},
        ResolveCase{"ElementBeforeForClauseNoImport", "ys = [np.array(v) for np in vs]\n", "np.array", 0, kUnbound},
        ResolveCase{"ConditionAfterForClause", kNp + "ys = [v for np in vs if np.ok(v)]\n", "np.ok", 0, kLocal},
        ResolveCase{"SetComprehension", kNp + "ys = {np.f(v) for np in vs}\n", "np.f", 0, kLocal},
        ResolveCase{"OtherVariable", kNp + "ys = {k: np.array(k) for k in z}\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"Generator", kNp + "ys = sum(np.f(v) for v in np.g())\n", "np.g", 0, resolved("numpy.g")},
        ResolveCase{"WalrusBindsInComprehension", kNp + "ys = [(np := v) for v in z if np.ok()]\nnp.array(x)\n", "np.ok", 0, kLocal},
        ResolveCase{"WalrusStaysInComprehension", kNp + "ys = [(np := v) for v in z]\nnp.array(x)\n", "np.array", 0, resolved("numpy.array")},
        // A lambda whose body is the comprehension: lookups inside use the lambda's scope.
        ResolveCase{"LambdaBodyComprehension", kNp + "f = lambda: [np.array(v) for np in vs]\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"LambdaBodyComprehensionCondition", kNp + "f = lambda: [v for np in vs if np.ok(v)]\n", "np.ok", 0, resolved("numpy.ok")},
        ResolveCase{"LambdaBodyContainsComprehension", kNp + "f = lambda: g([v for np in vs if np.ok(v)])\n", "np.ok", 0, kLocal}),
    case_name);

// Each case puts a binding where a naive walk might miss it; all must hide the import and give
// Local.
INSTANTIATE_TEST_SUITE_P(
    // Bindings deep inside expressions: arguments, f-string interpolations, a number written
    // right against `for`, a parenthesised with item.
    InsideExpressions, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"WalrusInsideCallArguments", kNp + "f(g(np := 1))\nnp.array(x)\n", "np.array", 0, kLocal},
        ResolveCase{"LambdaInsideCallArguments", kNp + "f(1, key=lambda np: np.array(x))\n", "np.array", 0, kLocal},
        ResolveCase{"ComprehensionInsideFString", kNp + "s = f'{[np.f(v) for np in vs]}'\n", "np.f", 0, kLocal},
        ResolveCase{"NumberAgainstFor", kNp + "f([1for np in vs if np.ok()])\n", "np.ok", 0, kLocal},
        ResolveCase{"ParenthesizedWithItem", kNp + "with (open(a) as np):\n    np.read()\n", "np.read", 0, kLocal}),
    case_name);

// Only the part before the first full stop is looked up, and it must be ASCII letters, digits or
// underscores. A subscript, a call or a non-ASCII byte in it gives Unbound even when the name is
// imported.
INSTANTIATE_TEST_SUITE_P(
    Heads, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"Subscript", "import obj\nobj[0].run()\n", "obj[0].run", 0, kUnbound},
        ResolveCase{"CallResult", "import make\nmake()(x)\n", "make()", 0, kUnbound},
        ResolveCase{"AttributeOfCallResult", "import make\nmake().run()\n", "make().run", 0, kUnbound},
        ResolveCase{"NonAsciiLetter", "import numpy as \xc3\xa9\n\xc3\xa9.array(x)\n", "\xc3\xa9.array", 0, kUnbound},
        ResolveCase{"DigitsAndUnderscore", "import numpy as np_2\nnp_2.array(x)\n", "np_2.array", 0, resolved("numpy.array")}),
    case_name);

// Random Python nesting every kind of scope the builder makes (functions, classes, lambdas,
// the four comprehensions) in one another, with decorators, defaults, annotations, touching
// and equal ranges, and a few names imported, bound, declared and used all over.
class NestedSource {
 public:
  explicit NestedSource(uint32_t seed) : random_(seed) {}

  std::string make() {
    block(0, 0);
    return out_;
  }

 private:
  // Uniform over 0 to count - 1 inclusive.
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::string name() {
    // Only three names, so imports, bindings, declarations and uses of the same name collide
    // often.
    static const char* const kNames[] = {"np", "pd", "x"};
    return kNames[pick(3)];
  }

  // Statements call this at depth 2. Depth 3 is a leaf two times in three, and depth 4 always is,
  // so an expression nests at most two composite levels.
  std::string expression(int depth) {
    if (depth > 3 || (depth == 3 && pick(3) != 0)) {
      switch (pick(3)) {
        case 0: return name();
        case 1: return name() + ".f(" + name() + ")";
        default: return "1";
      }
    }
    auto e = [&] { return expression(depth + 1); };
    // Fourteen outcomes: cases 0 to 12 and the default, which returns a bare name.
    switch (pick(14)) {
      case 0: return name() + ".f(" + e() + ")";
      case 1: return name() + "(" + e() + ", k=" + e() + ")";
      case 2: return "[" + e() + " for " + name() + " in " + e() + " if " + e() + "]";
      case 3: return "{" + name() + ": " + e() + " for " + name() + " in " + e() + "}";
      case 4: return "{" + e() + " for " + name() + ", " + name() + " in " + e() + "}";
      case 5: return "(" + e() + " for " + name() + " in " + e() + ")";
      case 6: return "(lambda " + name() + ", *a, " + name() + "=" + e() + ": " + e() + ")";
      // A lambda whose body is a comprehension: two scopes with one range.
      case 7: return "(lambda: [" + e() + " for " + name() + " in " + e() + "])";
      case 8: return "(" + name() + " := " + e() + ")";
      // Two comprehensions that touch: the call's arguments start where its callee ends.
      case 9: return "(" + e() + " for " + name() + " in " + e() + ")(" + e() + " for " + name() + " in " + e() + ")";
      case 10: return "f'{" + e() + "}'";
      case 11: return "[[" + e() + " for " + name() + " in " + e() + "] for " + name() + " in " + e() + "]";
      case 12: return name() + ".attr";
      default: return name();
    }
  }

  // Four spaces per indent level, the nesting that Python's block structure follows.
  void line(int indent, const std::string& text) { out_ += std::string(indent * 4, ' ') + text + "\n"; }

  void block(int indent, int depth) {
    // The top level gets 1 to 8 statements and each nested block 1 to 3.
    int count = 1 + pick(depth == 0 ? 8 : 3);
    for (int i = 0; i < count; ++i) statement(indent, depth);
  }

  void statement(int indent, int depth) {
    auto e = [&] { return expression(2); };
    // Definitions twice as often as the other compound statements, within a depth.
    int kind = pick(depth < 4 ? 28 : 12);
    if (kind >= 20) kind = 16 + kind % 4;
    switch (kind) {
      case 0: return line(indent, "import numpy as " + name());
      case 1: return line(indent, "from pkg import " + name() + ", other as " + name());
      case 2: return line(indent, "import " + name() + ".sub");
      case 3: return line(indent, "from . import " + name());
      case 4: return line(indent, name() + " = " + e());
      case 5: return line(indent, name() + ", *" + name() + " = " + e());
      case 6: return line(indent, name() + " += " + e());
      // Either declaration may land at module level or in a class, including nonlocal at the
      // outermost scope.
      case 7: return line(indent, (pick(2) ? "global " : "nonlocal ") + name());
      case 8: return line(indent, "return " + e());
      case 9: return line(indent, name() + ".attr = " + e());
      // Bare expression statements get two of the twelve simple outcomes.
      case 10:
      case 11: return line(indent, e());
      case 12:
        line(indent, "for " + name() + " in (" + e() + "):");
        return block(indent + 1, depth + 1);
      case 13:
        line(indent, "with (" + e() + ") as " + name() + ":");
        return block(indent + 1, depth + 1);
      case 14:
        line(indent, "try:");
        block(indent + 1, depth + 1);
        line(indent, "except (" + e() + ") as " + name() + ":");
        return block(indent + 1, depth + 1);
      case 15:
        line(indent, "if (" + name() + " := " + e() + "):");
        return block(indent + 1, depth + 1);
      // A decorated definition writes its decorator line and falls through to the plain
      // definition.
      case 16:
        line(indent, "@" + name() + ".deco(" + e() + ")");
        [[fallthrough]];
      case 17:
        // Positional-only, defaulted, keyword-only annotated and double-splat parameters, plus a
        // return annotation. All of those expressions are evaluated outside the new function
        // scope.
        line(indent, "def " + name() + "(" + name() + ", /, a=(" + e() + "), *, " + name() + ": (" + e() + ") = (" + e() +
                         "), **" + name() + ") -> (" + e() + "):");
        return block(indent + 1, depth + 1);
      case 18:
        // An annotated star parameter followed by a keyword-only default.
        line(indent, "def g(*" + name() + ": int, b=(" + e() + ")):");
        return block(indent + 1, depth + 1);
      default:
        // A base expression and a metaclass keyword, both evaluated in the enclosing scope.
        line(indent, "class " + name() + "(" + e() + ", metaclass=" + name() + "):");
        return block(indent + 1, depth + 1);
    }
  }

  std::mt19937 random_;
  std::string out_;
};

TEST(ResolveDottedNameAtTest, AgreesWithTheLinearScansOnNestedSources) {
  // A failed ASSERT inside the helper only returns from the helper, so HasFatalFailure stops the
  // loop at the first failing seed.
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    expect_agrees_everywhere(NestedSource(seed).make());
    if (HasFatalFailure()) return;
  }
}

// On real files: the innermost scope at every edge, every call's callee at the call, and
// every bound name around each of its bindings.
TEST(ResolveDottedNameAtTest, AgreesWithTheLinearScansOnTheBenchCorpus) {
  std::vector<std::filesystem::path> files = test_files::bench_corpus_files();
  // The corpus is optional; with no files the test is skipped rather than passed.
  if (files.empty()) GTEST_SKIP() << "no corpus: set VORKEL_BENCH_CORPUS or run bench/run";
  auto parser = new_python_parser();
  ASSERT_TRUE(parser.ok());
  size_t compared = 0;
  for (const auto& path : files) {
    auto source = read_text_file(path.string());
    // Files that cannot be read or parsed are skipped, not failed.
    if (!source.ok()) continue;
    auto tree = parse_source(*parser, path.string(), *source);
    if (!tree.ok()) continue;
    ScopeTable table = build_scopes(tree->root(), *source);
    // Real files are large, so the index is compared only at edge offsets rather than at every
    // byte.
    for (uint64_t offset : edge_offsets(table, source->size())) {
      ASSERT_EQ(table.index().innermost(offset), linear_resolver::innermost_scope(table.scopes(), offset))
          << "innermost scope at " << offset << " in " << path;
    }
    std::vector<std::pair<uint64_t, std::string_view>> uses;
    // Each call's callee text is resolved at the call's start byte, as resolve_dotted_name would
    // be.
    NamedDescendants walk(tree->root());
    while (std::optional<TSNode> node = walk.next()) {
      if (std::string_view(ts_node_type(*node)) != "call") continue;
      TSNode callee = ts_node_child_by_field_name(*node, "function", 8);
      if (!ts_node_is_null(callee)) uses.emplace_back(ts_node_start_byte(*node), text_of(callee, *source));
    }
    for (const Scope& scope : table.scopes()) {
      for (const auto& [name, bindings] : scope.bindings) {
        for (const Binding& binding : bindings) {
          // Each bound name is also tried one byte before, at and after each of its bindings,
          // where an answer flips.
          for (uint64_t offset : {binding.position - 1, binding.position, binding.position + 1}) {
            uses.emplace_back(offset, name);
          }
        }
      }
    }
    for (const auto& [offset, text] : uses) {
      ASSERT_EQ(resolve_dotted_name_at(table, offset, text), linear_resolver::resolve_dotted_name_at(table, offset, text))
          << text << " at " << offset << " in " << path;
    }
    ++compared;
  }
  // Skips rather than passes when no file took part in any comparison.
  if (compared == 0) GTEST_SKIP() << "no file of the corpus parses";
}

TEST(ResolveDottedNameAtTest, TextWithoutHeadOrOutsideEveryScope) {
  std::string source = kNp + "np.array(x)\n";
  auto parser = new_python_parser();
  auto tree = parse_source(*parser, "t.py", source);
  ASSERT_TRUE(tree.ok());
  ScopeTable table = build_scopes(tree->root(), source);
  uint64_t use = source.find("np.array");
  // An empty head, and the empty text, give Unbound without any lookup.
  EXPECT_EQ(resolve_dotted_name_at(table, use, ".array"), kUnbound);
  EXPECT_EQ(resolve_dotted_name_at(table, use, ""), kUnbound);
  // With no full stop the whole text is the head, and the result is the bare target; otherwise the
  // rest, from its first full stop, is appended.
  EXPECT_EQ(resolve_dotted_name_at(table, use, "np"), resolved("numpy"));
  EXPECT_EQ(resolve_dotted_name_at(table, use, "np.a.b"), resolved("numpy.a.b"));
  // Past the end of every scope the module scope is used.
  EXPECT_EQ(resolve_dotted_name_at(table, source.size() + 100, "np.x"), resolved("numpy.x"));
}

}  // namespace
}  // namespace vorkel
