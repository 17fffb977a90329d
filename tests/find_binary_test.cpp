// End-to-end tests of `vorkel find`: reports in each format, the search options, the cache,
// rewriting with --replace, and the error line with status 2, as a user of the built program
// sees them.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryCase;
using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;
using testing::StreamMode;
using testing::Files;

// src/pkg/util.py comes before src/pkg-extra.py: files are listed component by component.
const Files kTree = {
    {"src/app.py", "import os\nprint(\"start\")\nos.getcwd()\nprint(os.sep,\n      \"x\")\n"},
    {"src/pkg/util.py", "def helper():\n    print(\"util\")\n    return 1\n"},
    {"src/pkg-extra.py", "print('extra')\n"},
    {"src/notes.txt", "print('not python')\n"},
};

const std::string kPrintText =
    "src/app.py:2:1: print(\"start\")\n"
    "src/app.py:4:1: print(os.sep,\n"
    "src/pkg/util.py:2:5: print(\"util\")\n"
    "src/pkg-extra.py:1:1: print('extra')\n";

const std::string kPrintJson = R"json([
  {
    "path": "src/app.py",
    "line": 2,
    "column": 1,
    "text": "print(\"start\")"
  },
  {
    "path": "src/app.py",
    "line": 4,
    "column": 1,
    "text": "print(os.sep,"
  },
  {
    "path": "src/pkg/util.py",
    "line": 2,
    "column": 5,
    "text": "print(\"util\")"
  },
  {
    "path": "src/pkg-extra.py",
    "line": 1,
    "column": 1,
    "text": "print('extra')"
  }
]
)json";

const std::string kPrintJsonl =
    R"j({"path":"src/app.py","line":2,"column":1,"text":"print(\"start\")"})j" "\n"
    R"j({"path":"src/app.py","line":4,"column":1,"text":"print(os.sep,"})j" "\n"
    R"j({"path":"src/pkg/util.py","line":2,"column":5,"text":"print(\"util\")"})j" "\n"
    R"j({"path":"src/pkg-extra.py","line":1,"column":1,"text":"print('extra')"})j" "\n";

TEST(FindBinary, ReportsAndSearchOptions) {
  const BinaryCase cases[] = {
      {"text", {"find", "src", "call:print"}, kPrintText, "", 0},
      {"json", {"find", "src", "call:print", "--format", "json"}, kPrintJson, "", 0},
      {"jsonl", {"find", "src", "call:print", "--format=jsonl"}, kPrintJsonl, "", 0},
      {"no match: text prints nothing", {"find", "src", "call:input"}, "", "", 0},
      {"no match: json prints an empty array",
       {"find", "src", "call:input", "--format", "json"}, "[]\n", "", 0},
      {"quiet", {"find", "src", "call:print", "-q"}, "", "", 0},
      {"fail on match", {"find", "src", "call:print", "--fail-on-match"}, kPrintText, "", 1},
      {"fail on match, quiet", {"find", "src", "call:print", "--fail-on-match", "--quiet"}, "",
       "", 1},
      {"fail on match without a match", {"find", "src", "call:input", "--fail-on-match"}, "", "",
       0},
      {"max matches cuts inside a file",
       {"find", "src", "call:print", "--max-matches", "3", "--fail-on-match"},
       "src/app.py:2:1: print(\"start\")\n"
       "src/app.py:4:1: print(os.sep,\n"
       "src/pkg/util.py:2:5: print(\"util\")\n",
       "", 1},
      {"max matches zero", {"find", "src", "call:print", "--max-matches", "0", "--fail-on-match"},
       "", "", 0},
      {"variable in the query", {"find", "src", "call:$fn", "--var", "fn=print"}, kPrintText, "",
       0},
      {"variables that the query does not use",
       {"find", "src", "call:print", "--var", "b=2", "--var", "a=1"}, kPrintText, "", 0},
      {"include", {"find", "src", "call:print", "--include", "pkg/**"},
       "src/pkg/util.py:2:5: print(\"util\")\n", "", 0},
      {"exclude prunes a directory", {"find", "src", "call:print", "--exclude", "pkg/**"},
       "src/app.py:2:1: print(\"start\")\n"
       "src/app.py:4:1: print(os.sep,\n"
       "src/pkg-extra.py:1:1: print('extra')\n",
       "", 0},
      {"include and exclude",
       {"find", "src", "call:print", "--include", "**/*.py", "--exclude", "app.py", "--exclude",
        "pkg-extra.py"},
       "src/pkg/util.py:2:5: print(\"util\")\n", "", 0},
      {"a file as PATH", {"find", "src/pkg-extra.py", "call:print"},
       "src/pkg-extra.py:1:1: print('extra')\n", "", 0},
      {"allow-unsafe without replace changes nothing",
       {"find", "src", "call:print", "--allow-unsafe"}, kPrintText, "", 0},
  };
  for (BinaryCase c : cases) {
    c.files = kTree;
    testing::expect_binary_case(c);
  }
}

// The SARIF document addresses each file relative to PATH, whether PATH is a directory or a
// file, and names every finding with the one pseudo-rule of `find`.
TEST(FindBinary, SarifReportIsRelativeToPath) {
  BinaryRunner runner;
  runner.write_files(kTree);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> uris;
    int status;
  };
  const Case cases[] = {
      {{"find", "src", "call:print", "--fail-on-match"},
       {"app.py", "app.py", "pkg/util.py", "pkg-extra.py"}, 1},
      {{"find", "src/pkg/util.py", "call:print"}, {"util.py"}, 0},
      {{"find", "src", "call:input", "--fail-on-match"}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "sarif"});
    BinaryResult result = runner.run(args);
    SCOPED_TRACE(result.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.out.ends_with("}\n"));
    nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    // A missing member throws, and the test fails with it.
    const nlohmann::json& run = document.at("runs").at(0);
    // Rules are listed as findings name them: one for any number of findings, none for none.
    const nlohmann::json& rules = run.at("tool").at("driver").at("rules");
    EXPECT_EQ(rules.size(), c.uris.empty() ? 0u : 1u);
    for (const nlohmann::json& rule : rules) EXPECT_EQ(rule.at("id"), "vorkel/find");
    std::vector<std::string> uris;
    for (const nlohmann::json& r : run.at("results")) {
      EXPECT_EQ(r.at("ruleId"), "vorkel/find");
      const nlohmann::json& location = r.at("locations").at(0).at("physicalLocation");
      uris.push_back(location.at("artifactLocation").at("uri"));
    }
    EXPECT_EQ(uris, c.uris);
  }
}

// Every failure is one "error: " line on standard error, status 2, and nothing on standard
// output. The option rules and the variables are judged before the path is read or the query
// parsed, so those cases name a missing path and a broken query on purpose.
TEST(FindBinary, Errors) {
  const BinaryCase cases[] = {
      {"change label without replace",
       {"find", "missing", "call:", "--change-label", "x"},
       "", "error: --change-label requires --replace\n", 2},
      {"empty change label without replace",
       {"find", "missing", "call:", "--change-label="},
       "", "error: --change-label requires --replace\n", 2},
      {"change label wins over unsafe change",
       {"find", "missing", "call:", "--unsafe-change", "--change-label", "x"},
       "", "error: --change-label requires --replace\n", 2},
      {"unsafe change without replace",
       {"find", "missing", "call:", "--unsafe-change"},
       "", "error: --unsafe-change requires --replace\n", 2},
      {"replace without change label",
       {"find", "missing", "call:", "--replace", "x"},
       "", "error: --replace requires --change-label\n", 2},
      {"replace with a blank change label",
       {"find", "missing", "call:", "--replace", "x", "--change-label", " \t\u3000"},
       "", "error: --replace requires --change-label\n", 2},
      {"duplicate variable with the same value",
       {"find", "missing", "call:", "--var", "a=1", "--var", "b=2", "--var", "a=1"},
       "", "error: duplicate variable `a`\n", 2},
      {"bad query", {"find", "missing", "nonsense:x"},
       "", "error: unsupported pattern kind `nonsense`\n", 2},
      {"missing path", {"find", "missing", "call:print"},
       "", "error: could not read missing: No such file or directory (os error 2)\n", 2},
      {"syntax error in a file", {"find", "src", "call:print"},
       "", "error: src/pkg/broken.py:2:11: invalid Python syntax: def f(:\n", 2},
  };
  for (BinaryCase c : cases) {
    c.files = kTree;
    c.files["src/pkg/broken.py"] = "x = 1\n    def f(:\n        pass\n";
    testing::expect_binary_case(c);
  }
}

// Word boundaries follow the Unicode word characters however many of them stand in a row; a
// pattern whose boundaries cannot be searched that way is refused, and says why.
TEST(FindBinary, WordBoundaryValues) {
  std::string ten_runs;
  for (int k = 0; k < 10; ++k) ten_runs += R"((?:\b{1000}))";
  const std::string found = "./a.py:1:1: x()\n./a.py:3:1: b.x()\n";
  const std::string too_copied = R"(\b(?:x?\b){15})";
  const BinaryCase cases[] = {
      {"one boundary", {"find", ".", R"(call:regex:\bx)"}, found, "", 0},
      {"a thousand boundaries", {"find", ".", R"(call:regex:\b{1000}x)"}, found, "", 0},
      {"ten runs of a thousand",
       {"find", ".", "call:regex:$p", "--var", "p=" + ten_runs + "x"}, found, "", 0},
      {"boundaries that never hold", {"find", ".", R"(call:regex:\b\Bx)"}, "", "", 0},
      {"too many boundaries between two characters",
       {"find", ".", "call:regex:$p", "--var", "p=" + too_copied},
       "",
       "error: invalid regex `" + too_copied + "`: regex parse error:\n    " + too_copied +
           "\n    " + std::string(too_copied.size(), '^') +
           "\nerror: a match could test more than 16 word assertions between two characters\n",
       2},
  };
  for (BinaryCase c : cases) {
    c.files = {{"a.py", "x()\nax()\nb.x()\n\u00e9x()\n"}};
    testing::expect_binary_case(c);
  }
}

// A worker count that cannot be had is an error line like any other, not a crash.
TEST(FindBinary, WorkerCountBeyondWhatTheSystemCanGive) {
  testing::expect_binary_case({"largest count",
                               {"find", ".", "call:x", "--num-workers", "18446744073709551615"},
                               "",
                               "error: could not create worker pool: Cannot allocate memory "
                               "(os error 12)\n",
                               2,
                               {},
                               {{"a.py", "x()\n"}}});
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer ends the process on an allocation this large instead of failing it.
  // Where memory is not overcommitted the bookkeeping cannot be had; elsewhere threads start
  // until the system refuses one. Either way it is one error line.
  BinaryRunner runner;
  runner.write_file("a.py", "x()\n");
  BinaryResult result = runner.run({"find", ".", "call:x", "--num-workers", "99999999999"});
  EXPECT_EQ(result.status, 2) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("error: could not create worker pool: ")) << result;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result;
#endif
}

TEST(FindBinary, SameOutputWithFourWorkersAsWithOne) {
  BinaryRunner runner;
  for (int i = 0; i < 60; ++i) {
    std::string source;
    for (int j = 0; j < i % 7; ++j) source += "print(" + std::to_string(i * 10 + j) + ")\n";
    runner.write_file("tree/d" + std::to_string(i % 5) + "/m" + std::to_string(i) + ".py",
                      source + "x = 1\n");
  }
  for (const char* format : {"text", "json"}) {
    BinaryResult one = runner.run({"find", "tree", "call:print", "--no-cache", "--format", format});
    BinaryResult four = runner.run(
        {"find", "tree", "call:print", "--no-cache", "--format", format, "--num-workers", "4"});
    ASSERT_EQ(one.status, 0) << one;
    EXPECT_NE(one.out, "");
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.err, "");
    EXPECT_EQ(four.status, 0);
  }

  // The first error in file order is the one reported, whichever worker met it first.
  runner.write_file("tree/d1/bad.py", "def (:\n");
  runner.write_file("tree/d3/bad.py", "class :\n");
  for (const char* workers : {"1", "4"}) {
    BinaryResult result = runner.run({"find", "tree", "call:print", "--num-workers", workers});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: tree/d1/bad.py:1:1: invalid Python syntax: def (:\n");
    EXPECT_EQ(result.status, 2);
  }
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The cache file is written beside the scanned tree under a results key naming the query and
// the variables, and a later run takes the stored findings instead of matching again: a
// finding altered inside the cache file shows through. Runs that turn the cache off match.
TEST(FindBinary, CacheIsWrittenAndReused) {
  BinaryRunner runner;
  runner.write_files(kTree);

  BinaryResult first = runner.run({"find", "src", "call:$fn", "--var", "fn=print"});
  ASSERT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, kPrintText);
  std::string cache = runner.read_file("src/.vorkel-cache.json");
  EXPECT_NE(cache.find("\"resolver-v1|find|call:$fn|vars={\\\"fn\\\": \\\"print\\\"}|root=src|"
                       "include=[]|required=[]|exclude=[]\": ["),
            std::string::npos)
      << cache;

  std::string altered = replace_all(cache, "print(\\\"start\\\")", "print(\\\"from cache\\\")");
  ASSERT_NE(altered, cache);
  runner.write_file("src/.vorkel-cache.json", altered);
  const std::string cached_text =
      replace_all(kPrintText, "print(\"start\")", "print(\"from cache\")");

  struct Run {
    const char* what;
    std::vector<std::string> args;
    std::string out;
  };
  const Run runs[] = {
      {"same query and variables", {"find", "src", "call:$fn", "--var", "fn=print"}, cached_text},
      {"another query text", {"find", "src", "call:print"}, kPrintText},
      {"no cache", {"find", "src", "call:$fn", "--var", "fn=print", "--no-cache"}, kPrintText},
      {"max matches", {"find", "src", "call:$fn", "--var", "fn=print", "--max-matches", "9"},
       kPrintText},
  };
  for (const Run& run : runs) {
    BinaryResult result = runner.run(run.args);
    EXPECT_EQ(result.out, run.out) << run.what;
    EXPECT_EQ(result.status, 0) << run.what << "\n" << result;
  }
}

// A cache file that is not a regular file is no cache: a FIFO is not waited on and an endless
// device is not read, and the save puts a real cache file in its place. Under PATH a
// directory the walk meets that entry first and stops there, before the cache is opened.
TEST(FindBinary, CacheFileThatIsNotARegularFileIsNeverRead) {
  enum class Planted { Fifo, LinkToZero };
  const std::string app_text =
      "src/app.py:2:1: print(\"start\")\n"
      "src/app.py:4:1: print(os.sep,\n";
  const std::string walk_error =
      "error: could not read src/.vorkel-cache.json: Not a directory (os error 20)\n";
  struct Case {
    const char* what;
    Planted planted;
    std::string path;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"FIFO, PATH a file", Planted::Fifo, "src/app.py", app_text, "", 0},
      {"link to /dev/zero, PATH a file", Planted::LinkToZero, "src/app.py", app_text, "", 0},
      {"FIFO, PATH a directory", Planted::Fifo, "src", "", walk_error, 2},
      {"link to /dev/zero, PATH a directory", Planted::LinkToZero, "src", "", walk_error, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRunner runner;
    runner.write_files(kTree);
    std::string cache = runner.path("src/.vorkel-cache.json");
    if (c.planted == Planted::Fifo) {
      ASSERT_EQ(mkfifo(cache.c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", cache.c_str()), 0);
    }
    BinaryRequest request;
    request.args = {"find", c.path, "call:print"};
    request.memory_limit = uint64_t{2} << 30;
    BinaryResult result = runner.run(request);
    EXPECT_EQ(result.out, c.out) << result;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    if (c.status != 0) continue;
    struct stat info;
    if (lstat(cache.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      // Reading what is still a FIFO would block the test itself.
      ADD_FAILURE() << "no regular cache file in the planted one's place";
      continue;
    }
    EXPECT_NE(runner.read_file("src/.vorkel-cache.json").find("\"src/app.py\""),
              std::string::npos);
  }
}

struct Rewrite {
  const char* what;
  std::vector<std::string> extra;  // after `find src QUERY --replace TEMPLATE`
  std::string query;
  std::string replace;
  std::string out;
  std::string err;
  int status;
  Files want;  // every file of the tree afterwards, only those that differ from kTree
};

TEST(FindBinary, ReplaceRewritesTheMatches) {
  const Files rewritten = {
      {"src/app.py", "import os\nlog.info(\"print\")\nos.getcwd()\nlog.info(\"print\")\n"},
      {"src/pkg/util.py", "def helper():\n    log.info(\"print\")\n    return 1\n"},
      {"src/pkg-extra.py", "log.info(\"print\")\n"},
  };
  const std::string label = "use logging";
  const Rewrite cases[] = {
      {"safe change",
       {"--change-label", label, "--var", "fn=print", "--var", "level=info"},
       "call:$fn", "log.$level(\"$fn\")",
       kPrintText + "applied 4 change(s); skipped 0 unsafe change(s)\n", "", 0, rewritten},
      {"the status still reflects the matches",
       {"--change-label", label, "--var", "fn=print", "--var", "level=info", "--fail-on-match"},
       "call:$fn", "log.$level(\"$fn\")",
       kPrintText + "applied 4 change(s); skipped 0 unsafe change(s)\n", "", 1, rewritten},
      {"quiet rewrites and prints nothing",
       {"--change-label", label, "--var", "fn=print", "--var", "level=info", "--quiet"},
       "call:$fn", "log.$level(\"$fn\")", "", "", 0, rewritten},
      {"unsafe change is skipped, even with an undefined variable",
       {"--change-label", label, "--unsafe-change"},
       "call:print", "log.$nowhere()",
       kPrintText + "applied 0 change(s); skipped 4 unsafe change(s)\n", "", 0, {}},
      {"unsafe change allowed",
       {"--change-label", label, "--unsafe-change", "--allow-unsafe", "--format", "jsonl",
        "--var", "fn=print", "--var", "level=info"},
       "call:print", "log.$level(\"$fn\")",
       kPrintJsonl + "applied 4 change(s); skipped 0 unsafe change(s)\n", "", 0, rewritten},
      {"captures fill the template",
       {"--change-label", label, "--include", "app.py"},
       "call:$callee", "traced($callee)",
       "src/app.py:2:1: print(\"start\")\n"
       "src/app.py:3:1: os.getcwd()\n"
       "src/app.py:4:1: print(os.sep,\n"
       "applied 3 change(s); skipped 0 unsafe change(s)\n",
       "", 0,
       {{"src/app.py", "import os\ntraced(print)\ntraced(os.getcwd)\ntraced(print)\n"}}},
      {"no findings still print the summary",
       {"--change-label", label}, "call:input", "x",
       "applied 0 change(s); skipped 0 unsafe change(s)\n", "", 0, {}},
      {"template failure after the report leaves every file unchanged",
       {"--change-label", label}, "call:print", "log($missing)",
       kPrintText, "error: replacement variable `$missing` is not defined\n", 2, {}},
      {"a rewrite that breaks the syntax",
       {"--change-label", label, "--include", "pkg-extra.py"}, "call:print", "print((",
       "src/pkg-extra.py:1:1: print('extra')\n",
       "error: src/pkg-extra.py:1:1: invalid Python syntax: print((\n", 2, {}},
  };
  for (const Rewrite& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRunner runner;
    runner.write_files(kTree);
    std::vector<std::string> args = {"find", "src", c.query, "--replace", c.replace};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    BinaryResult result = runner.run(args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    for (const auto& [path, content] : kTree) {
      auto want = c.want.find(path);
      EXPECT_EQ(runner.read_file(path), want == c.want.end() ? content : want->second) << path;
    }
    // A rewrite needs the byte ranges and captures that only a fresh scan has: no cache.
    EXPECT_FALSE(std::filesystem::exists(runner.path("src/.vorkel-cache.json")));
  }
}

// Files are rewritten in the order of discovery and the first failing file ends the rewrite:
// the files before it stay rewritten and those after it are untouched.
TEST(FindBinary, ReplaceStopsAtTheFirstFailingFile) {
  BinaryRunner runner;
  runner.write_file("src/a.py", "f(1)\n");
  runner.write_file("src/b/nested.py", "f(g(1))\n");
  runner.write_file("src/c.py", "f(2)\n");
  BinaryResult result =
      runner.run({"find", "src", "call:$name", "--replace", "h()", "--change-label", "h", "-q"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "error: src/b/nested.py has overlapping changes at bytes 0..7 and 2..6\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(runner.read_file("src/a.py"), "h()\n");
  EXPECT_EQ(runner.read_file("src/b/nested.py"), "f(g(1))\n");
  EXPECT_EQ(runner.read_file("src/c.py"), "f(2)\n");
}

// A file listed under two paths, through a link to its directory or a link beside it, is one
// file to the rewrite: the report shows both matches, the edit is written once and counted
// once, and the link stays a link.
TEST(FindBinary, ReplaceWritesAFileListedUnderTwoPathsOnce) {
  struct Case {
    const char* what;
    const char* target;
    const char* link;
    std::string out;
  };
  const Case cases[] = {
      {"a link to its directory", "real", "t/link",
       "t/link/a.py:1:1: foo(aaaa)\n"
       "t/real/a.py:1:1: foo(aaaa)\n"
       "applied 1 change(s); skipped 0 unsafe change(s)\n"},
      {"a link beside it", "a.py", "t/real/b.py",
       "t/real/a.py:1:1: foo(aaaa)\n"
       "t/real/b.py:1:1: foo(aaaa)\n"
       "applied 1 change(s); skipped 0 unsafe change(s)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRunner runner;
    runner.write_file("t/real/a.py", "foo(aaaa)\n#########\ny = 1\n");
    std::filesystem::create_symlink(c.target, runner.path(c.link));
    BinaryResult result =
        runner.run({"find", "t", "call:foo", "--replace", "z", "--change-label", "L"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(runner.read_file("t/real/a.py"), "z\n#########\ny = 1\n");
    EXPECT_TRUE(std::filesystem::is_symlink(runner.path(c.link)));
  }
}

// A reader that went away ends the program quietly. When the report could not be delivered
// nothing is rewritten, and the error says so; with --quiet there is no report to lose.
TEST(FindBinary, ClosedStandardOutput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string app;  // src/app.py afterwards
  };
  const std::string app = kTree.at("src/app.py");
  const std::string unreported = "error: could not write the report, so no file was changed\n";
  const std::string rewritten = "import os\nlog()\nos.getcwd()\nlog()\n";
  const Case cases[] = {
      {"report only", {"find", "src", "call:print", "--fail-on-match"}, 1, "", app},
      {"report then rewrite",
       {"find", "src", "call:print", "--replace", "log()", "--change-label", "l"}, 2,
       unreported, app},
      {"quiet rewrite",
       {"find", "src", "call:print", "--replace", "log()", "--change-label", "l", "-q"}, 0, "",
       rewritten},
  };
  for (const Case& c : cases) {
    BinaryRunner runner;
    runner.write_files(kTree);
    BinaryRequest request;
    request.args = c.args;
    request.stdout_mode = StreamMode::ClosedPipe;
    BinaryResult result = runner.run(request);
    EXPECT_EQ(result.signal, 0) << c.what;
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(runner.read_file("src/app.py"), c.app) << c.what;
  }
}

// A report that fails for a reason of its own is one error line too, not two.
TEST(FindBinary, UnwritableReportStopsTheRewriteWithOneLine) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  BinaryRunner runner;
  runner.write_files(kTree);
  BinaryRequest request;
  request.args = {"find", "src", "call:print", "--replace", "log()", "--change-label", "l"};
  request.stdout_file = "/dev/full";
  BinaryResult result = runner.run(request);
  EXPECT_EQ(result.status, 2) << result;
  EXPECT_EQ(result.err, "error: could not write the report, so no file was changed\n");
  EXPECT_EQ(runner.read_file("src/app.py"), kTree.at("src/app.py"));
}

}  // namespace
}  // namespace vorkel
