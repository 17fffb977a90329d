#include "query/resolver/resolve_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/python_parser.h"
#include "query/resolver/build_scopes.h"

namespace vorkel {

void PrintTo(const Resolution& resolution, std::ostream* out) { *out << to_string(resolution); }

namespace {

std::string_view text_of(TSNode node, std::string_view source) {
  return source.substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node));
}

// The call nodes whose callee text is `callee`, in document order.
std::vector<TSNode> calls_to(TSNode root, std::string_view source, std::string_view callee) {
  std::vector<TSNode> found;
  std::vector<TSNode> stack = {root};
  while (!stack.empty()) {
    TSNode node = stack.back();
    stack.pop_back();
    if (std::string_view(ts_node_type(node)) == "call") {
      TSNode function = ts_node_child_by_field_name(node, "function", 8);
      if (!ts_node_is_null(function) && text_of(function, source) == callee) found.push_back(node);
    }
    for (uint32_t i = ts_node_named_child_count(node); i-- > 0;) stack.push_back(ts_node_named_child(node, i));
  }
  return found;
}

struct ResolveCase {
  const char* name;
  std::string source;
  std::string callee;     // the text of the call's function field
  size_t occurrence;      // which call to it, in document order
  Resolution expected;
};

Resolution resolved(std::string name) { return Resolution::resolved(std::move(name)); }
const Resolution kLocal = Resolution::local();
const Resolution kUnbound = Resolution::unbound();

class ResolveDottedNameTest : public testing::TestWithParam<ResolveCase> {};

// Each case is reported under its own name.
std::string case_name(const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; }

TEST_P(ResolveDottedNameTest, ResolvesTheCalleeAtTheCall) {
  const ResolveCase& c = GetParam();
  auto parser = new_python_parser();
  ASSERT_TRUE(parser.ok());
  auto tree = parse_source(*parser, "case.py", c.source);
  ASSERT_TRUE(tree.ok()) << tree.error();
  ScopeTable table = build_scopes(tree->root(), c.source);
  std::vector<TSNode> calls = calls_to(tree->root(), c.source, c.callee);
  ASSERT_LT(c.occurrence, calls.size()) << "no such call in the source";
  EXPECT_EQ(resolve_dotted_name(table, calls[c.occurrence], c.callee), c.expected) << c.source;
}

const std::string kNp = "import numpy as np\n";

INSTANTIATE_TEST_SUITE_P(
    Imports, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"Alias", kNp + "np.array(x)\n", "np.array", 0, resolved("numpy.array")},
        ResolveCase{"PlainImport", "import numpy\nnumpy.array(x)\n", "numpy.array", 0, resolved("numpy.array")},
        ResolveCase{"DottedImportBindsFirstPart", "import os.path\nos.path.join(a)\n", "os.path.join", 0, resolved("os.path.join")},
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

INSTANTIATE_TEST_SUITE_P(
    Heads, ResolveDottedNameTest,
    testing::Values(
        ResolveCase{"Subscript", "import obj\nobj[0].run()\n", "obj[0].run", 0, kUnbound},
        ResolveCase{"CallResult", "import make\nmake()(x)\n", "make()", 0, kUnbound},
        ResolveCase{"AttributeOfCallResult", "import make\nmake().run()\n", "make().run", 0, kUnbound},
        ResolveCase{"NonAsciiLetter", "import numpy as \xc3\xa9\n\xc3\xa9.array(x)\n", "\xc3\xa9.array", 0, kUnbound},
        ResolveCase{"DigitsAndUnderscore", "import numpy as np_2\nnp_2.array(x)\n", "np_2.array", 0, resolved("numpy.array")}),
    case_name);

TEST(ResolveDottedNameAtTest, TextWithoutHeadOrOutsideEveryScope) {
  std::string source = kNp + "np.array(x)\n";
  auto parser = new_python_parser();
  auto tree = parse_source(*parser, "t.py", source);
  ASSERT_TRUE(tree.ok());
  ScopeTable table = build_scopes(tree->root(), source);
  uint64_t use = source.find("np.array");
  EXPECT_EQ(resolve_dotted_name_at(table, use, ".array"), kUnbound);
  EXPECT_EQ(resolve_dotted_name_at(table, use, ""), kUnbound);
  EXPECT_EQ(resolve_dotted_name_at(table, use, "np"), resolved("numpy"));
  EXPECT_EQ(resolve_dotted_name_at(table, use, "np.a.b"), resolved("numpy.a.b"));
  // Past the end of every scope the module scope is used.
  EXPECT_EQ(resolve_dotted_name_at(table, source.size() + 100, "np.x"), resolved("numpy.x"));
}

}  // namespace
}  // namespace vorkel
