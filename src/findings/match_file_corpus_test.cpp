// match_file and match_file_rules (one walk for all rules, node kinds tested first, files
// passed over by the texts their queries need, no scope table where no query reads it)
// against the plain way: a scope table for every file and one walk per rule that offers
// every node to the query. Run over the sources below, and over the benchmark corpus
// (.bench-corpus/ at the top of the source tree, made by bench/run) when it is there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/os/file_io.h"
#include "findings/collect_findings.h"
#include "findings/match_file.h"
#include "findings/suppression.h"
#include "match_testing.h"
#include "query/match.h"
#include "query/resolver/build_scopes.h"

namespace vorkel {
namespace {

using match_testing::query_of;

struct Source {
  std::string path;
  std::string text;
};

// Imports under aliases, from packages and relative ones, shadowed and hidden names,
// nested scopes, suppression comments, and texts a walk cannot take.
const Source kFixtures[] = {
    {"app/main.py",
     "import os\n"
     "import os.path\n"
     "import numpy as np\n"
     "from os import path\n"
     "from os import path as p\n"
     "from subprocess import run as sh\n"
     "import requests, json as j\n"
     "\n"
     "def main(argv=None):\n"
     "    print(os.path.join('a', 'b'))\n"
     "    print(path.join('c'), p.join('d', 'e'))\n"
     "    data = np.array([1, 2], dtype=float)\n"
     "    sh(['ls'], shell=True)  # vorkel: ignore r7\n"
     "    requests.get(url, timeout=5)\n"
     "    requests.get(url)\n"
     "    return j.loads(open(argv[0], 'w').read())\n"
     "\n"
     "def helper(np):\n"
     "    np.array(3)  # the parameter hides the import\n"
     "    os = None\n"
     "    os.path.join('x')\n"
     "\n"
     "if __name__ == '__main__':\n"
     "    main()\n"},
    {"app/models.py",
     "from . import base\n"
     "from .base import Model as M, field\n"
     "from ..util import helpers\n"
     "\n"
     "# vorkel: ignore-file r3\n"
     "class ValidationError(Exception):\n"
     "    pass\n"
     "\n"
     "class User(M):\n"
     "    name = field(max_length=30)\n"
     "\n"
     "    def __init__(self, *args, **kwargs):\n"
     "        super().__init__(*args, **kwargs)\n"
     "        self.items = [helpers.clean(x) for x in args if isinstance(x, str)]\n"
     "        base.register(self)\n"
     "        len(self.items)  # vorkel: ignore\n"
     "\n"
     "    def test_save(self):\n"
     "        print(f'{self.name!r}', sorted(self.items, key=len))\n"
     "        return lambda: M.objects.get(pk=1)\n"
     "\n"
     "    class Meta:\n"
     "        ordering = [getattr(base, '__order')]\n"},
    {"app/tests/test_api.py",
     "import unittest\n"
     "from unittest import mock\n"
     "\n"
     "class TestApi(unittest.TestCase):\n"
     "    @mock.patch('app.main.requests')\n"
     "    def test_get(self, requests):\n"
     "        requests.get(url=1)\n"
     "        self.assertEqual(len(range(20)), 20)\n"
     "        eval('1 + 1')\n"
     "        exec(compile('x = 1', 'f', 'exec'))\n"
     "\n"
     "    def do_check(self):\n"
     "        def inner():\n"
     "            nonlocal self\n"
     "            global print\n"
     "            print(self)\n"
     "        return inner\n"},
    {"app/util.py",
     "from os.path import join\n"
     "x = 1\n"
     "y = [i * 2 for i in range(x)]\n"
     "def fact(n):\n"
     "    return n * fact(n - 1)\n"
     "callback(callback, join('a', 'b'))\n"
     "handlers = print('x')(0)\n"
     "message = f'{join(\"a\", print(x))!r:>{width(1)}}' 'print(y)' \"\"\"join(z)\"\"\"\n"},
    {"app/shadow.py",
     "from pprint import pprint\n"
     "import print as p\n"
     "def f():\n"
     "    print(1)\n"
     "    print = 2\n"
     "from builtins import open as print\n"
     "print('x')\n"
     "p()\n"
     "pprint(p)\n"},
    {"app/nothing.py", "x = 1\n"},
    // Two calls whose texts are not UTF-8: the first fails every rule that reaches it, and
    // a rule that only reaches the second fails there.
    {"app/bad_text.py",
     "import os\n"
     "g('\xfe')\n"
     "print('\xff', os.sep)\n"},
    {"app/bad_syntax.py", "def (:\n    print(1)\n"},
    {"app/empty.py", ""},
};

// Every pattern kind and value, the relation words, chains, AND, OR, NOT and captures.
const char* const kQueries[] = {
    "call:print",
    "call:os.path.join",
    "call:numpy.array",
    "call:np.array",
    "call:path.join",
    "call:join",
    "call:subprocess.run AND argument:shell:True",
    "call:requests.get AND NOT argument:timeout:*",
    "call:contains:path.jo",
    "call:starts_with:os.",
    "call:ends_with:.get",
    "call:*",
    "call:$f",
    "'call:regex:^(os|np)[.]'",
    "call:..base.register",
    "call:unittest.mock.patch",
    "call:builtins.open",
    "call:..util.helpers.clean",
    "call:open AND argument:1:w",
    "call:sorted AND argument:key:len",
    "call:* AND argument:*:$a",
    "call:range AND argument:0:>10",
    "call:$f AND argument:0:$f",
    "function:main",
    "function:starts_with:test_",
    "function_definition:$n AND call:$n",
    "function:* AND call:print",
    "class:ends_with:Error",
    "class:starts_with:Test",
    "class:* -> function:__init__ -> call:super",
    "import:os",
    "import:os.path",
    "import:$m",
    "import:contains:path",
    "call:print AND inside function:main",
    "call:* AND ancestor class:*",
    "call:* AND child call:print",
    "function:* AND descendant call:eval",
    "call:* AND (call:print OR call:len)",
    "call:* AND NOT inside function:*",
    "call:isinstance AND NOT NOT argument:1:str",
    "call:getattr AND argument:1:regex:^.__",
    "argument:0:x",
    "call:* -> argument:0:x",
};

// The fixtures, then the benchmark corpus when there is one.
std::vector<Source> corpus() {
  std::vector<Source> sources(std::begin(kFixtures), std::end(kFixtures));
  const std::filesystem::path root = std::filesystem::path(VORKEL_SOURCE_DIR) / ".bench-corpus";
  std::error_code error;
  if (std::filesystem::is_directory(root, error)) {
    std::vector<std::string> paths;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && it->path().extension() == ".py") {
        paths.push_back(it->path().string());
      }
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      Result<std::string> text = read_text_file(path);
      if (text.ok()) sources.push_back({path, std::move(*text)});
    }
  }
  return sources;
}

struct NamedQuery {
  Query query;
  RuleInfo info;
};

// The plain way: a scope table for every parsed file, then each rule on its own, every node
// offered to its query, the first failure ending the call.
Result<std::vector<std::vector<Finding>>> match_plainly(
    PythonParser& parser, const Source& source, const std::vector<const NamedQuery*>& rules) {
  Result<SyntaxTree> tree = parse_source(parser, source.path, source.text);
  if (!tree.ok()) return std::move(tree).take_error();
  ScopeTable scopes = build_scopes(tree->root(), source.text);
  std::vector<std::string_view> lines = source_lines(source.text);
  std::vector<std::vector<Finding>> lists;
  for (const NamedQuery* rule : rules) {
    std::vector<Finding>& findings = lists.emplace_back();
    if (rule->info.id && file_ignores_rule(lines, *rule->info.id)) continue;
    auto match = [&](TSNode node) {
      return first_query_match(node, source.text, rule->query, scopes);
    };
    Status walked = collect_findings(tree->root(), source.path, source.text, match, rule->info,
                                     lines, findings);
    if (!walked.ok()) return std::move(walked).take_error();
    sort_findings(findings);
  }
  return lists;
}

// "line:column text captures" of each finding, one per line.
std::string describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.text + " " +
            debug_render(f.captures) + "\n";
  }
  return text;
}

class MatchFileCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<PythonParser> made = new_python_parser();
    ASSERT_TRUE(made.ok()) << made.error();
    parser_ = std::move(made).value();
    for (size_t i = 0; i < std::size(kQueries); ++i) {
      std::string id = "r" + std::to_string(i);
      rules_.push_back(NamedQuery{query_of(kQueries[i]), RuleInfo{id, "m" + id, "warning"}});
      finds_.push_back(NamedQuery{query_of(kQueries[i]), RuleInfo{}});
    }
  }

  std::vector<SelectedRule> selected(const std::vector<NamedQuery>& queries) {
    std::vector<SelectedRule> out;
    for (const NamedQuery& q : queries) out.push_back(SelectedRule{&q.query, q.info});
    return out;
  }

  PythonParser parser_;
  std::vector<NamedQuery> rules_;
  std::vector<NamedQuery> finds_;
};

TEST_F(MatchFileCorpus, AllRulesInOneWalkFindWhatEachRuleFindsAlone) {
  std::vector<SelectedRule> selected_rules = selected(rules_);
  std::vector<const NamedQuery*> all;
  for (const NamedQuery& rule : rules_) all.push_back(&rule);
  std::vector<size_t> found(rules_.size(), 0);
  size_t errors = 0;
  for (const Source& source : corpus()) {
    Result<std::vector<std::vector<Finding>>> plain = match_plainly(parser_, source, all);
    Result<std::vector<std::vector<Finding>>> walked =
        match_file_rules(parser_, source.path, source.text, selected_rules);
    ASSERT_EQ(walked.ok(), plain.ok()) << source.path;
    if (!plain.ok()) {
      EXPECT_EQ(walked.error(), plain.error()) << source.path;
      ++errors;
      continue;
    }
    for (size_t i = 0; i < rules_.size(); ++i) {
      EXPECT_EQ(describe((*walked)[i]), describe((*plain)[i])) << source.path << " " << kQueries[i];
      EXPECT_EQ((*walked)[i], (*plain)[i]) << source.path << " " << kQueries[i];
      found[i] += (*plain)[i].size();
    }
  }
  // The sources exercise every query that can match at all, and the failures.
  for (size_t i = 0; i + 2 < rules_.size(); ++i) EXPECT_GT(found[i], 0u) << kQueries[i];
  EXPECT_EQ(errors, 2u);
}

TEST_F(MatchFileCorpus, EachQueryAloneAsFindRunsIt) {
  std::vector<Source> sources = corpus();
  // One parse per query and file: the fixtures, and a spread of a large corpus.
  const size_t step = std::max<size_t>(1, sources.size() / 30);
  for (size_t i = 0; i < sources.size(); i += i < std::size(kFixtures) ? 1 : step) {
    const Source& source = sources[i];
    for (const std::vector<NamedQuery>* queries : {&finds_, &rules_}) {
      for (size_t q = 0; q < queries->size(); ++q) {
        const NamedQuery& query = (*queries)[q];
        Result<std::vector<std::vector<Finding>>> plain = match_plainly(parser_, source, {&query});
        Result<std::vector<Finding>> alone =
            match_file(parser_, source.path, source.text, query.query, query.info);
        ASSERT_EQ(alone.ok(), plain.ok()) << source.path << " " << kQueries[q];
        if (!plain.ok()) {
          EXPECT_EQ(alone.error(), plain.error()) << source.path << " " << kQueries[q];
          continue;
        }
        EXPECT_EQ(describe(*alone), describe(plain->front())) << source.path << " " << kQueries[q];
        EXPECT_EQ(*alone, plain->front()) << source.path << " " << kQueries[q];
      }
    }
  }
}

}  // namespace
}  // namespace vorkel
