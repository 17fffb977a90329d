#include "query/scope_needs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_testing.h"

namespace vorkel {
namespace {

using match_testing::parse_snippet;
using match_testing::query_of;

std::string render(const ScopeNeeds& needs) {
  if (needs.any_import) return "any import";
  std::string text;
  for (std::string_view head : needs.heads) text += (text.empty() ? "" : " ") + std::string(head);
  return text.empty() ? "none" : text;
}

TEST(QueryScopeNeeds, ExactCalleesNeedTheirHeadOthersAnyImport) {
  const std::pair<const char*, const char*> cases[] = {
      {"call:print", "print"},
      {"call:os.path.join", "os"},
      {"call:*", "none"},
      {"function:f", "none"},
      {"import:os AND argument:0:x", "none"},
      {"call:* AND argument:*:$a AND inside function:* AND NOT ancestor call:*", "none"},
      {"call:contains:join", "any import"},
      {"call:$f", "any import"},
      {"call:regex:^os", "any import"},
      // A relative or spaced first part is no name an import statement holds.
      {"call:..pkg.run", "any import"},
      {"'call:a b.c'", "any import"},
      {"call:", "any import"},
      // Every call pattern of the condition counts, under NOT too.
      {"class:* AND descendant call:x.y", "x"},
      {"call:* AND NOT call:eval", "eval"},
      {"call:a AND (function:f OR -> class:C -> call:b.c)", "a b"},
      {"call:a AND -> call:$x", "any import"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(render(query_scope_needs(query_of(text))), expected) << text;
  }
}

TEST(FileNeedsScopes, OnlyImportStatementsCount) {
  ScopeNeeds print_head{false, {"print"}};
  ScopeNeeds os_head{false, {"os"}};
  ScopeNeeds any{true, {}};
  struct Case {
    std::string source;
    std::vector<ScopeNeeds> needs;
    bool expected;
  };
  const Case cases[] = {
      {"import os\nprint(1)\n", {}, false},
      {"import os\nprint(1)\n", {ScopeNeeds{}}, false},
      {"print(1)\n", {print_head, any}, false},
      {"import os\nprint(1)\n", {print_head}, false},
      {"import os\nprint(1)\n", {print_head, any}, true},
      {"import os\nprint(1)\n", {print_head, os_head}, true},
      // A name holding the head is not the head.
      {"from pprint import pprint\n", {print_head}, false},
      {"import print as p\np()\n", {print_head}, true},
      {"from builtins import open as print\n", {print_head}, true},
      {"def f():\n    import os.path as p\n", {os_head}, true},
      {"from . import x\n", {any}, true},
      {"from .os import path\n", {os_head}, true},
      // The word in a string, a comment or a longer name is no import; nor is a future
      // import, which binds nothing.
      {"s = 'import print'  # import print\nimportant = reimport(1)\n", {print_head, any}, false},
      {"from __future__ import print\n", {print_head, any}, false},
  };
  for (const Case& c : cases) {
    match_testing::Snippet snippet = parse_snippet(c.source);
    EXPECT_EQ(file_needs_scopes(snippet.tree.root(), snippet.source, c.needs), c.expected)
        << c.source;
  }
}

// Where file_needs_scopes says no, every node matches alike with an empty table; where it
// says yes, the table can matter.
TEST(FileNeedsScopes, AnEmptyTableMatchesAlikeWhereTheTableIsNotNeeded) {
  const char* sources[] = {
      "import numpy as np\nfrom os import path\nnp.array(1)\npath.join(2)\nprint(3)\n",
      "from pprint import pprint\ndef print(x):\n    pass\nprint(1)\npprint(2)\n",
      "import print as p\np(1)\nprint(2)\n",
      "import os\nos = 1\nos.getcwd()\n",
      "x = [y.run() for y in z]\nf = lambda: g()\n",
  };
  const char* queries[] = {"call:print", "call:os.getcwd", "call:numpy.array",
                           "call:* AND inside class:*", "call:* -> call:*",
                           "call:contains:join", "call:$f AND argument:0:$a",
                           "function:* AND call:print"};
  const ScopeTable empty;
  size_t differing = 0;
  for (const char* source : sources) {
    match_testing::Snippet snippet = parse_snippet(source);
    for (const char* text : queries) {
      Query query = query_of(text);
      ScopeNeeds needs = query_scope_needs(query);
      bool needed = file_needs_scopes(snippet.tree.root(), snippet.source, {&needs, 1});
      NamedDescendants walk(snippet.tree.root());
      bool differs = false;
      while (std::optional<TSNode> node = walk.next()) {
        differs = differs || first_query_match(*node, snippet.source, query, snippet.scopes) !=
                                 first_query_match(*node, snippet.source, query, empty);
      }
      EXPECT_FALSE(differs && !needed) << text << " in:\n" << source;
      differing += differs;
    }
  }
  // The sources hold cases where the table does matter.
  EXPECT_GE(differing, 3u);
}

}  // namespace
}  // namespace vorkel
