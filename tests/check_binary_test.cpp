// End-to-end tests of `vorkel check` and `vorkel test-rules`: a rule configuration in a
// pyproject.toml or a rule file, reports, statuses, suppression comments, --fix with its
// summary line, and the error line with status 2, as a user of the built program sees them.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/content_hash.h"
#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryCase;
using testing::BinaryResult;
using testing::BinaryRunner;
using testing::Files;

const std::string kPyProject = R"toml([project]
name = "demo"

[tool.vorkel]
exclude = ["build/**"]

[[tool.vorkel.rules]]
id = "no-print"
query = "call:print"
message = "use logging"

[[tool.vorkel.rules]]
id = "no-eval"
query = "call:eval"
message = "eval is unsafe"
severity = "error"
exclude = ["tests/**"]
)toml";

// src/pkg/util.py is listed before src/pkg-extra.py: files go component by component.
const Files kTree = {
    {"pyproject.toml", kPyProject},
    {"src/app.py",
     "print(\"start\")\n"
     "eval(\"1\")  # vorkel: ignore no-print\n"
     "print(1)  # vorkel: ignore no-print\n"},
    {"src/pkg/util.py", "def helper():\n    return eval(\"2\")\n"},
    {"src/pkg-extra.py", "print('extra')\n"},
    {"src/tests/t.py", "eval(\"3\")\n"},
    {"src/build/gen.py", "print('generated')\n"},
    {"clean/ok.py", "x = 1\n"},
};

const std::string kText =
    "src/app.py:1:1: [warning/no-print] use logging: print(\"start\")\n"
    "src/app.py:2:1: [error/no-eval] eval is unsafe: eval(\"1\")\n"
    "src/pkg/util.py:2:12: [error/no-eval] eval is unsafe: eval(\"2\")\n"
    "src/pkg-extra.py:1:1: [warning/no-print] use logging: print('extra')\n";

// The same four findings as kText, as one indented JSON array with rule_id, message and severity
// added.
const std::string kJson = R"json([
  {
    "path": "src/app.py",
    "line": 1,
    "column": 1,
    "text": "print(\"start\")",
    "rule_id": "no-print",
    "message": "use logging",
    "severity": "warning"
  },
  {
    "path": "src/app.py",
    "line": 2,
    "column": 1,
    "text": "eval(\"1\")",
    "rule_id": "no-eval",
    "message": "eval is unsafe",
    "severity": "error"
  },
  {
    "path": "src/pkg/util.py",
    "line": 2,
    "column": 12,
    "text": "eval(\"2\")",
    "rule_id": "no-eval",
    "message": "eval is unsafe",
    "severity": "error"
  },
  {
    "path": "src/pkg-extra.py",
    "line": 1,
    "column": 1,
    "text": "print('extra')",
    "rule_id": "no-print",
    "message": "use logging",
    "severity": "warning"
  }
]
)json";

// A rule file in its own layout, with top-level [[rules]] instead of [[tool.vorkel.rules]].
const std::string kInfoRules = R"toml(
[[rules]]
id = "hint"
query = "call:print"
message = "just so you know"
severity = "info"
)toml";

// Every case runs in a fresh copy of kTree, so the cache from one case never reaches another.
TEST(CheckBinary, ReportsAndStatus) {
  const BinaryCase cases[] = {
      {"text", {"check", "src"}, kText, "", 1},
      {"json", {"check", "src", "--format", "json"}, kJson, "", 1},
      {"jsonl",
       {"check", "src/pkg", "--format", "jsonl"},
       R"j({"path":"src/pkg/util.py","line":2,"column":12,"text":"eval(\"2\")",)j"
       R"j("rule_id":"no-eval","message":"eval is unsafe","severity":"error"})j" "\n",
       "", 1},
      {"quiet keeps the status", {"check", "src", "--quiet"}, "", "", 1},
      {"no findings", {"check", "clean"}, "", "", 0},
      {"no findings as json", {"check", "clean", "--format", "json"}, "[]\n", "", 0},
      {"include", {"check", "src", "--include", "pkg/**"},
       "src/pkg/util.py:2:12: [error/no-eval] eval is unsafe: eval(\"2\")\n", "", 1},
      {"exclude", {"check", "src", "--exclude", "app.py", "--exclude", "pkg/**"},
       "src/pkg-extra.py:1:1: [warning/no-print] use logging: print('extra')\n", "", 1},
      {"max matches", {"check", "src", "--max-matches", "2", "--no-cache"},
       "src/app.py:1:1: [warning/no-print] use logging: print(\"start\")\n"
       "src/app.py:2:1: [error/no-eval] eval is unsafe: eval(\"1\")\n",
       "", 1},
      {"a file as PATH", {"check", "src/pkg-extra.py"},
       "src/pkg-extra.py:1:1: [warning/no-print] use logging: print('extra')\n", "", 1},
      {"a rule file with --rules; info findings still give status 1",
       {"check", "src/pkg-extra.py", "--rules", "info.toml"},
       "src/pkg-extra.py:1:1: [info/hint] just so you know: print('extra')\n", "", 1},
      {"allow-unsafe without fix changes nothing", {"check", "src", "--allow-unsafe"}, kText,
       "", 1},
      {"four workers", {"check", "src", "--num-workers", "4"}, kText, "", 1},
  };
  // Taken by value so the files can be added to each case. info.toml is written for all of them
  // but read only by the case that passes --rules.
  for (BinaryCase c : cases) {
    c.files = kTree;
    c.files["info.toml"] = kInfoRules;
    testing::expect_binary_case(c);
  }
}

TEST(CheckBinary, Errors) {
  const BinaryCase cases[] = {
      {"no configuration above PATH",
       {"check", "."},
       "",
       "error: no [tool.vorkel] configuration found from .; pass --rules <path>\n",
       2,
       {},
       {{"a.py", "print(1)\n"}}},
      {"a rule whose query does not parse",
       {"check", "."},
       "",
       "error: rule `bad`: unsupported pattern kind `nonsense`\n",
       2,
       {},
       {{"a.py", "print(1)\n"},
        {"pyproject.toml",
         "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"bad\"\nquery = \"nonsense:x\"\n"
         "message = \"m\"\n"}}},
      {"a syntax error in a file no rule looks at",
       {"check", "."},
       "",
       "error: ./b.py:1:1: invalid Python syntax: def (:\n",
       2,
       {},
       {{"a.py", "print(1)\n"},
        {"b.py", "def (:\n"},
        {"pyproject.toml",
         "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"p\"\nquery = \"call:print\"\n"
         "message = \"m\"\ninclude = [\"a.py\"]\n"}}},
      {"a worker count that cannot be had",
       {"check", ".", "--num-workers", "18446744073709551615"},
       "",
       "error: could not create worker pool: Cannot allocate memory (os error 12)\n",
       2,
       {},
       {{"a.py", "print(1)\n"},
        {"pyproject.toml",
         "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"p\"\nquery = \"call:print\"\n"
         "message = \"m\"\n"}}},
  };
  // Each case names its own files, so none inherits kTree.
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// The rules are compiled before any file is listed or read, with and without --fix: a rule
// that does not compile is reported before a --changed outside a Git working tree and before a
// file that does not parse, and no file is rewritten.
TEST(CheckBinary, ARuleThatDoesNotCompileIsTheFirstError) {
  // a.py does not parse, and the first rule has a change, so --fix would have a file to rewrite if
  // it got that far.
  const Files files = {
      {"a.py", "print((\n"},
      {"pyproject.toml",
       "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"p\"\nquery = \"call:print\"\n"
       "message = \"m\"\nchange = { label = \"L\", replace = \"x()\" }\n"
       "[[tool.vorkel.rules]]\nid = \"bad\"\nquery = \"nonsense:x\"\nmessage = \"m\"\n"},
  };
  // The error must be the same whether or not a fix or a Git lookup was asked for, here with no
  // Git repository at all.
  const std::vector<std::vector<std::string>> arg_lists = {
      {"check", "."}, {"check", ".", "--fix"}, {"check", ".", "--changed"},
      {"check", ".", "--changed", "--fix"}};
  for (const std::vector<std::string>& args : arg_lists) {
    BinaryRunner runner;
    runner.write_files(files);
    BinaryResult result = runner.run(args);
    EXPECT_EQ(result.err, "error: rule `bad`: unsupported pattern kind `nonsense`\n") << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(runner.read_file("a.py"), "print((\n");
    // No cache is written when the run stops at the rules.
    EXPECT_FALSE(std::filesystem::exists(runner.path(".vorkel-cache.json")));
  }
}

// A pattern near the engine's size limit gives the one error line and nothing else: the
// engine's own complaints never reach standard error.
TEST(CheckBinary, PatternsTooLargeForTheEngineGiveOneErrorLine) {
  // The engine's message is expected word for word after the program's own prefix.
  const std::string too_large = "Compiled regex exceeds size limit of 10485760 bytes.";
  // A million '?' as a path glob and, below, 1.1 million '.' as a regex. Each string appears
  // whole, quoted back, in its expected error line.
  const std::string questions(1000000, '?');
  const std::string dots(1100000, '.');
  const std::string rule = "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"r\"\nmessage = \"m\"\n";
  const BinaryCase cases[] = {
      {"include pattern",
       {"check", "."},
       "",
       "error: invalid path pattern `" + questions + "`: " + too_large + "\n",
       2,
       {},
       {{"a.py", "print(1)\n"},
        {"pyproject.toml", rule + "query = \"call:print\"\ninclude = [\"" + questions + "\"]\n"}}},
      {"regex value",
       {"check", "."},
       "",
       "error: rule `r`: invalid regex `" + dots + "`: " + too_large + "\n",
       2,
       {},
       {{"a.py", "print(1)\n"},
        {"pyproject.toml", rule + "query = \"call:regex:" + dots + "\"\n"}}},
  };
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// Rules choose files by their path relative to PATH, whatever spelling PATH has.
TEST(CheckBinary, RulePatternsAreRelativeToPath) {
  // Only pkg/a.py matches include; b.py has a print call too but is not chosen.
  const Files files = {
      {"pyproject.toml",
       "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"p\"\nquery = \"call:print\"\n"
       "message = \"m\"\ninclude = [\"pkg/*.py\"]\n"},
      {"pkg/a.py", "print(1)\n"},
      {"b.py", "print(2)\n"},
  };
  const BinaryCase cases[] = {
      {"dot", {"check", "."}, "./pkg/a.py:1:1: [warning/p] m: print(1)\n", "", 1, {}, files},
      {"dot slash", {"check", "./"}, "./pkg/a.py:1:1: [warning/p] m: print(1)\n", "", 1, {},
       files},
      {"a file below PATH's directory is not the rule's", {"check", "pkg/a.py"}, "", "", 0, {},
       files},
  };
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// A second run takes each rule's findings from the cache file: a finding altered inside the
// file shows through, and a run without the cache does not see it.
TEST(CheckBinary, CacheIsWrittenAndReused) {
  BinaryRunner runner;
  runner.write_files(kTree);
  BinaryResult first = runner.run({"check", "src"});
  ASSERT_EQ(first.out, kText) << first;
  std::string cache = runner.read_file("src/.vorkel-cache.json");
  // Finds the entry as the cache file spells it: key, colon, one space, quoted text.
  std::string::size_type at = cache.find("\"text\": \"print('extra')\"");
  ASSERT_NE(at, std::string::npos) << cache;
  // 24 is the length of the matched text: 8 for "text" with its quotes, the colon and the space,
  // plus 16 for the quoted print('extra').
  cache.replace(at, 24, "\"text\": \"from the cache\"");
  runner.write_file("src/.vorkel-cache.json", cache);

  // Expects the altered text, which shows the finding came from the cache and not from a new scan
  // of the unchanged file.
  BinaryResult warm = runner.run({"check", "src"});
  EXPECT_NE(warm.out.find("src/pkg-extra.py:1:1: [warning/no-print] use logging: from the cache\n"),
            std::string::npos)
      << warm;
  BinaryResult cold = runner.run({"check", "src", "--no-cache"});
  EXPECT_EQ(cold.out, kText);
}

// The cache file as a check writes it, key for key; one written by hand in that layout is
// used: its findings are reported in line and column order. An entry written for a text that
// does not parse does not hide the syntax error.
TEST(CheckBinary, CacheFileOfTheDocumentedLayoutIsWrittenAndUsed) {
  const std::string source = "x = 1\nprint(1)\n";
  // The results key joins the rule's id, query, message and severity, its variables, PATH and the
  // include and exclude lists with '|'. Rules whose fields contain '|' are the subject of the next
  // test.
  const std::string key =
      "resolver-v1|check|no-print|call:print|avoid print|warning|vars={}|root=src|include=[]|"
      "rule_include=[]|exclude=[]|rule_exclude=[]";
  // Builds the file with two-space indentation, as the program writes it, so equality checks every
  // byte.
  const auto cache_text = [&](const std::string& hash, const std::string& findings) {
    return "{\n  \"version\": 3,\n  \"files\": {\n    \"a.py\": {\n      \"hash\": \"" + hash +
           "\",\n      \"results\": {\n        \"" + key + "\": [" + findings +
           "]\n      }\n    }\n  }\n}";
  };
  // One finding object, indented to sit inside the results array.
  const auto finding = [](int line, int column, const std::string& text) {
    return "\n          {\n            \"path\": \"src/a.py\",\n            \"line\": " +
           std::to_string(line) + ",\n            \"column\": " + std::to_string(column) +
           ",\n            \"text\": \"" + text +
           "\",\n            \"rule_id\": \"no-print\",\n            \"message\": \"avoid "
           "print\",\n            \"severity\": \"warning\"\n          }";
  };
  BinaryRunner runner;
  runner.write_files({{"pyproject.toml",
                       "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"no-print\"\n"
                       "query = \"call:print\"\nmessage = \"avoid print\"\n"},
                      {"src/a.py", source}});
  BinaryResult cold = runner.run({"check", "src"});
  EXPECT_EQ(cold.out, "src/a.py:2:1: [warning/no-print] avoid print: print(1)\n") << cold;
  // The trailing "\n        " stands for the line break and indent before the array's closing
  // bracket.
  EXPECT_EQ(runner.read_file("src/.vorkel-cache.json"),
            cache_text(content_hash(source), finding(2, 1, "print(1)") + "\n        "));

  // The hash still matches the source, so the entry is used as written. Its two findings are
  // listed in reverse, and the report must put 1:7 before 2:1.
  runner.write_file("src/.vorkel-cache.json",
                    cache_text(content_hash(source), finding(2, 1, "second") + "," +
                                                         finding(1, 7, "first") + "\n        "));
  BinaryResult warm = runner.run({"check", "src"});
  EXPECT_EQ(warm.out,
            "src/a.py:1:7: [warning/no-print] avoid print: first\n"
            "src/a.py:2:1: [warning/no-print] avoid print: second\n")
      << warm;
  EXPECT_EQ(warm.status, 1);

  const std::string broken = "print((\n";
  runner.write_file("src/a.py", broken);
  // An entry hashed for the broken text with no findings. Using it would hide the syntax error.
  const std::string planted = cache_text(content_hash(broken), "");
  runner.write_file("src/.vorkel-cache.json", planted);
  BinaryResult failed = runner.run({"check", "src"});
  EXPECT_EQ(failed.err, "error: src/a.py:1:1: invalid Python syntax: print((\n") << failed;
  EXPECT_EQ(failed.status, 2);
  // The failed run leaves the planted file untouched.
  EXPECT_EQ(runner.read_file("src/.vorkel-cache.json"), planted);
}

// Two rules whose texts would spell one results key between them, run one after the other
// and then together: each reports its own findings, warm as cold.
TEST(CheckBinary, RulesThatSpellOneResultsKeyKeepTheirOwnFindings) {
  BinaryRunner runner;
  // r1 and r2 give the same '|'-joined text, "x|call:foo|call:bar|m": r1 as id x, query call:foo,
  // message "call:bar|m", and r2 as id "x|call:foo", query call:bar, message m.
  runner.write_files({{"r1.toml", "[[rules]]\nid = \"x\"\nquery = \"call:foo\"\n"
                                  "message = \"call:bar|m\"\n"},
                      {"r2.toml", "[[rules]]\nid = \"x|call:foo\"\nquery = \"call:bar\"\n"
                                  "message = \"m\"\n"},
                      {"both.toml", "[[rules]]\nid = \"x|call:foo\"\nquery = \"call:bar\"\n"
                                    "message = \"m\"\n"
                                    "[[rules]]\nid = \"x\"\nquery = \"call:foo\"\n"
                                    "message = \"call:bar|m\"\n"},
                      {"src/m.py", "foo()\nbar()\n"}});
  const std::string first = "src/m.py:1:1: [warning/x] call:bar|m: foo()\n";
  const std::string second = "src/m.py:2:1: [warning/x|call:foo] m: bar()\n";
  // Runs in order on one runner, so each warm run finds the entries the earlier runs saved.
  // both.toml runs twice and r2.toml comes back after it.
  const struct {
    const char* rules;
    std::string expected;
  } runs[] = {{"r1.toml", first}, {"r2.toml", second}, {"both.toml", first + second},
              {"both.toml", first + second}, {"r2.toml", second}};
  for (const auto& run : runs) {
    BinaryResult result = runner.run({"check", "src", "--rules", run.rules});
    EXPECT_EQ(result.out, run.expected) << run.rules << "\n" << result;
  }
}

// A warm check reports a syntax error as a cold one does, in an edited file that a rule
// chooses and in one that no rule chooses, and leaves the cache file as it was.
TEST(CheckBinary, WarmCheckFailsOnASyntaxErrorAsAColdOneDoes) {
  const Files files = {
      {"pyproject.toml",
       "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"p\"\nquery = \"call:print\"\n"
       "message = \"m\"\ninclude = [\"a.py\"]\n"},
      {"a.py", "print(1)\n"},
      {"b.py", "x = 1\n"},
  };
  // a.py is chosen by the rule's include, while b.py is only parsed.
  for (const std::string name : {"a.py", "b.py"}) {
    SCOPED_TRACE(name);
    BinaryRunner runner;
    runner.write_files(files);
    ASSERT_EQ(runner.run({"check", "."}).out, "./a.py:1:1: [warning/p] m: print(1)\n");
    // The cache after the first, clean run. The failing runs below must leave it byte for byte.
    const std::string cache = runner.read_file(".vorkel-cache.json");

    runner.write_file(name, "print((\n");
    // The warm run has a cache entry for the old text of the edited file; --no-cache must give the
    // same error.
    for (bool use_cache : {true, false}) {
      std::vector<std::string> args = {"check", "."};
      if (!use_cache) args.push_back("--no-cache");
      BinaryResult result = runner.run(args);
      EXPECT_EQ(result.err, "error: ./" + name + ":1:1: invalid Python syntax: print((\n")
          << result;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.status, 2);
    }
    EXPECT_EQ(runner.read_file(".vorkel-cache.json"), cache);
  }
}

// A FIFO or a link to an endless device in the cache file's place is no cache: the check
// neither waits on it nor reads it, and reports what a run without the cache reports.
TEST(CheckBinary, CacheFileThatIsNotARegularFileIsNeverRead) {
  // Only app.py's two findings, since PATH is that one file.
  const std::string app_text =
      "src/app.py:1:1: [warning/no-print] use logging: print(\"start\")\n"
      "src/app.py:2:1: [error/no-eval] eval is unsafe: eval(\"1\")\n";
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    BinaryRunner runner;
    runner.write_files(kTree);
    std::string cache = runner.path("src/.vorkel-cache.json");
    // Both are made in the cache file's place, before the first run.
    ASSERT_EQ(fifo ? mkfifo(cache.c_str(), 0644) : symlink("/dev/zero", cache.c_str()), 0);
    testing::BinaryRequest request;
    request.args = {"check", "src/app.py"};
    // 2 << 30 is 2 GiB. A run that kept reading /dev/zero would hit this cap at once instead of
    // exhausting the machine.
    request.memory_limit = uint64_t{2} << 30;
    BinaryResult result = runner.run(request);
    EXPECT_EQ(result.out, app_text) << result;
    EXPECT_EQ(result.status, 1);
  }
}

// Only the files git reports as changed are checked, and the cache is left alone.
TEST(CheckBinary, ChangedChecksOnlyChangedFiles) {
  BinaryRunner runner;
  runner.write_files(kTree);
  // Name and email are passed with -c because HOME is the work directory, so git finds no user
  // configuration.
  std::string git = "cd '" + runner.dir() +
                    "' && git init -q . && git add -A && git -c user.name=t -c user.email=t@t "
                    "commit -q -m start";
  ASSERT_EQ(std::system(git.c_str()), 0);
  // One edited tracked file and one new untracked file; both must count as changed, and the
  // untouched files in kTree are skipped.
  runner.write_file("src/pkg-extra.py", "print('changed')\n");
  runner.write_file("src/new.py", "eval(\"new\")\n");

  BinaryResult result = runner.run({"check", "src", "--changed"});
  EXPECT_EQ(result.out,
            "src/new.py:1:1: [error/no-eval] eval is unsafe: eval(\"new\")\n"
            "src/pkg-extra.py:1:1: [warning/no-print] use logging: print('changed')\n")
      << result;
  EXPECT_EQ(result.status, 1);
  // --changed writes no cache file, even though the tree has none yet.
  EXPECT_FALSE(std::filesystem::exists(runner.path("src/.vorkel-cache.json")));
}

// ${logger} in a replacement is filled from variables, so no-print's change becomes log.info().
// no-eval's change is marked unsafe, and no-exec has no change. None of the three sets a severity,
// so all are reported as warnings.
const std::string kFixProject = R"toml([tool.vorkel]
variables = { logger = "log" }

[[tool.vorkel.rules]]
id = "no-print"
query = "call:print"
message = "use logging"
change = { label = "use the logger", replace = "${logger}.info()" }

[[tool.vorkel.rules]]
id = "no-eval"
query = "call:eval"
message = "eval is unsafe"
change = { label = "drop eval", replace = "None", safety = "unsafe" }

[[tool.vorkel.rules]]
id = "no-exec"
query = "call:exec"
message = "exec is unsafe"
)toml";

TEST(CheckBinary, FixRewritesAndReportsWhatWasFound) {
  struct Case {
    std::string name;
    std::vector<std::string> extra;
    std::string out;
    std::string a;  // src/a.py afterwards
  };
  const std::string source = "x = 0\nprint(x)\neval(\"1\")\nexec(\"2\")\n";
  const std::string report =
      "src/a.py:2:1: [warning/no-print] use logging: print(x)\n"
      "src/a.py:3:1: [warning/no-eval] eval is unsafe: eval(\"1\")\n"
      "src/a.py:4:1: [warning/no-exec] exec is unsafe: exec(\"2\")\n";
  // Unsafe changes are skipped unless --allow-unsafe is given, and exec is never rewritten because
  // its rule has no change. --quiet suppresses both the report and the summary.
  const Case cases[] = {
      {"unsafe changes are skipped", {}, report + "applied 1 change(s); skipped 1 unsafe change(s)\n",
       "x = 0\nlog.info()\neval(\"1\")\nexec(\"2\")\n"},
      {"allow-unsafe applies them", {"--allow-unsafe"},
       report + "applied 2 change(s); skipped 0 unsafe change(s)\n",
       "x = 0\nlog.info()\nNone\nexec(\"2\")\n"},
      {"quiet prints nothing but still rewrites", {"--quiet"}, "",
       "x = 0\nlog.info()\neval(\"1\")\nexec(\"2\")\n"},
  };
  for (const Case& c : cases) {
    BinaryRunner runner;
    runner.write_file("pyproject.toml", kFixProject);
    runner.write_file("src/a.py", source);
    std::vector<std::string> args = {"check", "src", "--fix"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    BinaryResult result = runner.run(args);
    EXPECT_EQ(result.out, c.out) << c.name << "\n" << result;
    EXPECT_EQ(result.err, "") << c.name;
    // The findings were there before the rewrite, so the status is 1 even when all were fixed.
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(runner.read_file("src/a.py"), c.a) << c.name;
  }
}

// A file listed under two paths, through a link to its directory or a link beside it, is one
// file to the fix: the report shows both findings, the edit is written once and counted once,
// and the link stays a link.
TEST(CheckBinary, FixWritesAFileListedUnderTwoPathsOnce) {
  struct Case {
    const char* what;
    const char* target;
    const char* link;
    std::string out;
  };
  // The link targets are relative to the link's own directory: "real" from t/ and "a.py" from
  // t/real/. Both paths are listed, and the report orders t/link before t/real and a.py before
  // b.py.
  const Case cases[] = {
      {"a link to its directory", "real", "t/link",
       "t/link/a.py:1:1: [warning/r] m: foo(aaaa)\n"
       "t/real/a.py:1:1: [warning/r] m: foo(aaaa)\n"
       "applied 1 change(s); skipped 0 unsafe change(s)\n"},
      {"a link beside it", "a.py", "t/real/b.py",
       "t/real/a.py:1:1: [warning/r] m: foo(aaaa)\n"
       "t/real/b.py:1:1: [warning/r] m: foo(aaaa)\n"
       "applied 1 change(s); skipped 0 unsafe change(s)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRunner runner;
    runner.write_file("pyproject.toml", R"toml([tool.vorkel]
[[tool.vorkel.rules]]
id = "r"
query = "call:foo"
message = "m"
change = { label = "L", replace = "z" }
)toml");
    // Rewriting the already shortened text a second time would not leave this exact content, so
    // the check below shows a single write.
    runner.write_file("t/real/a.py", "foo(aaaa)\n#########\ny = 1\n");
    // Made after the target exists; the is_symlink check below shows the fix wrote through the
    // link and did not replace it.
    std::filesystem::create_symlink(c.target, runner.path(c.link));
    BinaryResult result = runner.run({"check", "t", "--fix"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(runner.read_file("t/real/a.py"), "z\n#########\ny = 1\n");
    EXPECT_TRUE(std::filesystem::is_symlink(runner.path(c.link)));
  }
}

// The summary line comes with --fix even when nothing was changed. With JSON it follows the "[]"
// array, and the status depends only on whether anything was found.
TEST(CheckBinary, FixWithoutChangesOrFindings) {
  BinaryRunner runner;
  runner.write_file("pyproject.toml", kFixProject);
  runner.write_file("src/a.py", "exec(\"2\")\n");
  runner.write_file("clean/b.py", "x = 1\n");
  BinaryResult no_change = runner.run({"check", "src", "--fix"});
  EXPECT_EQ(no_change.out,
            "src/a.py:1:1: [warning/no-exec] exec is unsafe: exec(\"2\")\n"
            "applied 0 change(s); skipped 0 unsafe change(s)\n");
  EXPECT_EQ(no_change.status, 1);
  BinaryResult clean = runner.run({"check", "clean", "--fix", "--format", "json"});
  EXPECT_EQ(clean.out, "[]\napplied 0 change(s); skipped 0 unsafe change(s)\n");
  EXPECT_EQ(clean.status, 0);
}

// --fix neither reads nor writes the cache: a finding altered in a warm cache file is neither
// reported nor rewritten, and the cache file is left as it was.
TEST(CheckBinary, FixNeverUsesTheCache) {
  BinaryRunner runner;
  runner.write_file("pyproject.toml", kFixProject);
  runner.write_file("src/a.py", "x = 0\nprint(x)\n");
  ASSERT_EQ(runner.run({"check", "src"}).status, 1);
  std::string planted = runner.read_file("src/.vorkel-cache.json");
  std::string::size_type at = planted.find("\"text\": \"print(x)\"");
  ASSERT_NE(at, std::string::npos) << planted;
  // 18 is the length of the matched text: 8 for the key part and 10 for the quoted print(x).
  planted.replace(at, 18, "\"text\": \"from the cache\"");
  runner.write_file("src/.vorkel-cache.json", planted);
  // The planted finding is what a warm check reports.
  BinaryResult warm = runner.run({"check", "src"});
  ASSERT_EQ(warm.out, "src/a.py:2:1: [warning/no-print] use logging: from the cache\n") << warm;
  const std::string cache = runner.read_file("src/.vorkel-cache.json");

  // The report and the rewrite come from the file itself, not from the planted cache entry.
  BinaryResult fixed = runner.run({"check", "src", "--fix"});
  EXPECT_EQ(fixed.out,
            "src/a.py:2:1: [warning/no-print] use logging: print(x)\n"
            "applied 1 change(s); skipped 0 unsafe change(s)\n")
      << fixed;
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(runner.read_file("src/a.py"), "x = 0\nlog.info()\n");
  // The file still holds the planted entry, because --fix did not save a new cache.
  EXPECT_EQ(runner.read_file("src/.vorkel-cache.json"), cache);
}

TEST(CheckBinary, FixFailureIsReportedWithoutTheReport) {
  BinaryRunner runner;
  // The replacement "print(" leaves the rewritten file unparsable, so the fix fails.
  runner.write_file("pyproject.toml", R"toml([tool.vorkel]
[[tool.vorkel.rules]]
id = "broken"
query = "call:print"
message = "m"
change = { label = "break it", replace = "print(" }
)toml");
  runner.write_file("src/a.py", "print(1)\n");
  BinaryResult result = runner.run({"check", "src", "--fix"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: src/a.py:1:1: invalid Python syntax: print(\n");
  EXPECT_EQ(result.status, 2);
  // The file keeps its text, and the findings report is not printed either.
  EXPECT_EQ(runner.read_file("src/a.py"), "print(1)\n");
}

}  // namespace
}  // namespace vorkel
