#include "scan/check_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/content_hash.h"
#include "base/os/file_system.h"
#include "query/syntax/python_parser.h"
#include "rules/compile_rule.h"
#include "scan/check_file.h"
#include "scan/results_key.h"
#include "scan/rule_selectors.h"
#include "scan/run_steps.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

Rule rule(std::string id, std::string query, std::vector<std::string> include = {},
          std::vector<std::string> exclude = {}) {
  Rule r;
  r.id = std::move(id);
  r.query = std::move(query);
  r.message = "avoid " + r.id;
  r.include = std::move(include);
  r.exclude = std::move(exclude);
  return r;
}

// The run as `check` drives it: the rules compiled first, then the run over them.
Result<std::vector<Finding>> compile_and_check(const std::string& root, const RuleFile& config,
                                               const ScanOptions& options,
                                               ScannedHashes* scanned = nullptr) {
  Result<std::vector<CompiledRule>> rules = compile_rules(config);
  if (!rules.ok()) return std::move(rules).take_error();
  return run_check(root, config, *rules, options, scanned);
}

// A tree-sitter logger that counts the parses it is told of: every parse starts with
// "new_parse".
void count_parse(void* count, TSLogType type, const char* message) {
  if (type == TSLogTypeParse && std::string_view(message) == "new_parse")
    ++*static_cast<size_t*>(count);
}

class CheckRunTest : public ::testing::Test {
 protected:
  // "path-below-the-directory:line:column rule-id", in list order.
  std::vector<std::string> shown(const std::vector<Finding>& findings) const {
    std::vector<std::string> out;
    for (const Finding& f : findings) {
      std::string path = f.path.starts_with(dir_ + "/") ? f.path.substr(dir_.size() + 1) : f.path;
      out.push_back(path + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                    f.rule_id.value_or("-"));
    }
    return out;
  }
  std::vector<std::string> found(const RuleFile& config, const ScanOptions& options = {},
                                 const std::string& root = "") {
    Result<std::vector<Finding>> findings =
        compile_and_check(root.empty() ? dir_ : root, config, options);
    EXPECT_TRUE(findings.ok()) << findings.error();
    return findings.ok() ? shown(*findings) : std::vector<std::string>{};
  }
  std::string cache_path() const { return temp_ / ".vorkel-cache.json"; }

  // How many files check_file parses over the directory with the cache as it is on disk, set
  // up as run_check sets it up. Every file must succeed; nothing is stored.
  size_t parses(const RuleFile& config) const {
    const ScanOptions options;
    Result<std::vector<CompiledRule>> rules = compile_rules(config);
    Result<std::vector<std::string>> files =
        list_run_files(dir_, {options.include}, config.exclude, options.changed);
    if (!rules.ok() || !files.ok()) {
      ADD_FAILURE() << "cannot list the files or compile the rules";
      return 0;
    }
    Result<RuleSelection> selection =
        build_rule_selection(dir_, options.include, config.exclude, *rules);
    if (!selection.ok()) {
      ADD_FAILURE() << selection.error();
      return 0;
    }
    std::vector<std::string> keys;
    for (const CompiledRule& r : *rules)
      keys.push_back(rule_cache_key(r, dir_, options, config.exclude));
    std::optional<ResultCache> cache = load_run_cache(dir_, options, *files);
    const std::string base = root_directory(dir_);
    const CheckContext context{&base, &*cache, &*selection, &keys, &*rules};

    size_t count = 0;
    Result<PythonParser> parser = new_python_parser();
    ts_parser_set_logger(parser->get(), TSLogger{&count, count_parse});
    for (const std::string& file : *files) {
      Result<CheckFileResult> outcome = check_file(context, parser, file);
      EXPECT_TRUE(outcome.ok()) << outcome.error();
    }
    return count;
  }

  // A file's name on disk and as the findings show it.
  struct Named {
    std::string name;
    std::string shown;
  };
  // Two files of one content whose cache keys are equal, `first` listed before `last`: each
  // gets its own findings, in a warm run too, and nothing is kept under their key; so once
  // `last` is gone, `first` still gets its own and not what was found in `last`.
  void expect_shared_key_keeps_files_apart(const Named& first, const Named& last) {
    const std::string source = "print(1)\n";
    RuleFile config;
    config.rules = {rule("p", "call:print")};
    temp_.write(last.name, source);
    EXPECT_EQ(found(config), std::vector<std::string>{last.shown + ":1:1 p"});
    temp_.write(first.name, source);
    const std::vector<std::string> both = {first.shown + ":1:1 p", last.shown + ":1:1 p"};
    EXPECT_EQ(found(config), both);
    EXPECT_EQ(found(config), both);
    EXPECT_TRUE(load_cache(dir_).data.files.empty());
    ASSERT_EQ(::unlink((temp_ / last.name).c_str()), 0);
    EXPECT_EQ(found(config), std::vector<std::string>{first.shown + ":1:1 p"});
  }

  test_files::TempDir temp_;
  const std::string dir_ = temp_.path();
};

TEST_F(CheckRunTest, EachRuleLooksAtTheFilesItsPatternsChoose) {
  // a/b.py is listed before a-b.py (component order) although it is larger in byte order.
  temp_.write("a-b.py", "print(1)\n");
  temp_.write("a/b.py", "x = 1\nprint(2)\n");
  temp_.write("tests/t.py", "print(3)\neval(4)\n");
  temp_.write("gen/g.py", "print(5)\n");

  RuleFile config;
  config.exclude = {"gen/**"};
  config.rules = {rule("no-print", "call:print", {}, {"tests/**"}),
                  rule("no-eval", "call:eval", {"tests/**"})};

  const std::vector<std::string> expected = {"a/b.py:2:1 no-print", "a-b.py:1:1 no-print",
                                             "tests/t.py:2:1 no-eval"};
  EXPECT_EQ(found(config), expected);

  ScanOptions only_tests;
  only_tests.include = {"tests/**"};
  EXPECT_EQ(found(config, only_tests), std::vector<std::string>{"tests/t.py:2:1 no-eval"});

  ScanOptions no_a;
  no_a.exclude = {"a/**"};
  EXPECT_EQ(found(config, no_a),
            (std::vector<std::string>{"a-b.py:1:1 no-print", "tests/t.py:2:1 no-eval"}));
}

TEST_F(CheckRunTest, FindingsCarryTheRuleAndHonourItsSuppressionComments) {
  temp_.write("m.py",
              "print(1)  # vorkel: ignore no-print\n"
              "\n"
              "print(2)  # vorkel: ignore other\n");
  RuleFile config;
  Rule r = rule("no-print", "call:print");
  r.severity = "error";
  config.rules = {r};
  Result<std::vector<Finding>> findings = compile_and_check(dir_, config, {});
  ASSERT_TRUE(findings.ok()) << findings.error();
  ASSERT_EQ(findings->size(), 1u);
  const Finding& f = findings->front();
  EXPECT_EQ(f.line, 3u);
  EXPECT_EQ(f.rule_id, "no-print");
  EXPECT_EQ(f.message, "avoid no-print");
  EXPECT_EQ(f.severity, "error");
  EXPECT_EQ(f.text, "print(2)");
}

TEST_F(CheckRunTest, FindingsOfAFileAreInPlaceOrderWithRulesAtOnePlaceInRuleOrder) {
  temp_.write("m.py", "eval(1)\nprint(2)\n");
  RuleFile config;
  // Configuration order, not id order, decides between rules at one place.
  config.rules = {rule("z-print", "call:print"), rule("any-call", "call:*"),
                  rule("a-print", "call:print"), rule("eval", "call:eval")};
  const std::vector<std::string> expected = {"m.py:1:1 any-call", "m.py:1:1 eval",
                                             "m.py:2:1 z-print", "m.py:2:1 any-call",
                                             "m.py:2:1 a-print"};
  EXPECT_EQ(found(config), expected);
}

TEST_F(CheckRunTest, RootGivenAsAFileChoosesRulesByTheFileName) {
  temp_.write("pkg/mod.py", "print(1)\n");
  temp_.write("pkg/other.py", "print(2)\n");
  RuleFile config;
  config.rules = {rule("mod-only", "call:print", {"mod.py"}),
                  rule("nested", "call:print", {"pkg/mod.py"})};
  std::vector<std::string> expected = {"pkg/mod.py:1:1 mod-only"};
  EXPECT_EQ(found(config, {}, temp_ / "pkg/mod.py"), expected);
}

TEST_F(CheckRunTest, Failures) {
  const std::string huge = "a" + std::string(150000, '?');
  struct Case {
    std::string name;
    std::vector<Rule> rules;
    std::string broken_file;  // written with a syntax error when not empty
    std::optional<uint64_t> max_matches;
    std::string error;  // after the directory's path has been cut out
  };
  const Case cases[] = {
      {"the first rule that does not compile, in rule order",
       {rule("ok", "call:print"), rule("bad", ""), rule("worse", "nonsense:x")},
       "",
       {},
       "rule `bad`: the query cannot be empty"},
      {"an invalid pattern in a rule's include, though no file would meet it",
       {rule("ok", "call:print"), rule("pattern", "call:print", {huge})},
       "",
       {},
       "invalid path pattern `" + huge + "`: Compiled regex exceeds size limit of 10485760 bytes."},
      {"a syntax error in a file that no rule chooses",
       {rule("only-src", "call:print", {"src/**"})},
       "z.py",
       {},
       "z.py:1:1: invalid Python syntax: print(("},
      {"a syntax error in the last file, though max-matches is already met",
       {rule("p", "call:print")},
       "z.py",
       1,
       "z.py:1:1: invalid Python syntax: print(("},
  };
  for (const Case& c : cases) {
    test_files::TempDir temp;
    temp.write("a.py", "print(1)\n");
    if (!c.broken_file.empty()) temp.write(c.broken_file, "print((\n");
    RuleFile config;
    config.rules = c.rules;
    ScanOptions options;
    options.max_matches = c.max_matches;
    Result<std::vector<Finding>> findings = compile_and_check(temp.path(), config, options);
    ASSERT_FALSE(findings.ok()) << c.name;
    std::string error = findings.error();
    if (std::string prefix = temp.path() + "/"; error.starts_with(prefix))
      error = error.substr(prefix.size());
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_FALSE(std::filesystem::exists(temp / ".vorkel-cache.json")) << c.name;
  }
}

TEST_F(CheckRunTest, MaxMatchesCutsTheTotalInFileOrder) {
  temp_.write("a/b.py", "x = 1\n");
  temp_.write("a-b.py", "print(1)\nprint(2)\n");
  temp_.write("c.py", "print(3)\n");
  RuleFile config;
  config.rules = {rule("p", "call:print")};
  for (uint64_t max : {0, 1, 2, 5}) {
    ScanOptions options;
    options.max_matches = max;
    std::vector<std::string> all = {"a-b.py:1:1 p", "a-b.py:2:1 p", "c.py:1:1 p"};
    all.resize(std::min<size_t>(max, all.size()));
    EXPECT_EQ(found(config, options), all) << max;
  }
  EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

// The cache holds each rule's findings per file under the rule's own key; a hit is used in
// place of the rule's walk, so planting a different finding shows whether the cache was read.
TEST_F(CheckRunTest, CachedFindingsArePerRuleAndPrunedPerRule) {
  temp_.write("a.py", "print(1)\neval(2)\n");
  temp_.write("tests/t.py", "print(3)\n");
  RuleFile config;
  config.rules = {rule("no-print", "call:print"), rule("no-eval", "call:eval", {"a.py"}),
                  rule("nowhere", "call:print", {"none/**"})};
  const std::vector<std::string> cold = {"a.py:1:1 no-print", "a.py:2:1 no-eval",
                                         "tests/t.py:1:1 no-print"};
  EXPECT_EQ(found(config), cold);

  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok());
  ScanOptions options;
  std::vector<std::string> keys;
  for (const CompiledRule& r : *compiled) keys.push_back(rule_cache_key(r, dir_, options, {}));

  ResultCache cache = load_cache(dir_);
  ASSERT_EQ(cache.data.files.size(), 2u);
  const std::string hash = cache.data.files.at("a.py").hash;
  EXPECT_EQ(cache.data.files.at("a.py").results.size(), 2u);
  std::optional<std::vector<Finding>> planted = lookup_results(cache, "a.py", hash, keys[1]);
  ASSERT_TRUE(planted);
  EXPECT_EQ(cache.data.files.at("tests/t.py").results.size(), 1u);

  // Plant a finding under no-eval's key, and stale entries: one for a rule that chooses no
  // file, one for a file that no longer exists.
  (*planted)[0].line = 40;
  store_results(cache, "a.py", hash, keys[1], *planted);
  store_results(cache, "a.py", hash, keys[2], {});
  store_results(cache, "gone.py", hash, keys[0], {});
  ASSERT_TRUE(save_cache(cache).ok());

  // Out of line order in the cache, in order in the result.
  const std::vector<std::string> warm = {"a.py:1:1 no-print", "a.py:40:1 no-eval",
                                         "tests/t.py:1:1 no-print"};
  EXPECT_EQ(found(config), warm);
  ResultCache pruned = load_cache(dir_);
  EXPECT_FALSE(pruned.data.files.count("gone.py"));
  EXPECT_FALSE(lookup_results(pruned, "a.py", hash, keys[2]));
  EXPECT_EQ(pruned.data.files.at("a.py").results.size(), 2u);

  // A changed message is another key, so the planted finding is not used.
  config.rules[1].message = "changed";
  std::vector<std::string> recomputed = cold;
  EXPECT_EQ(found(config), recomputed);

  // Without the cache the planted finding is never seen.
  EXPECT_EQ(found(config, ScanOptions{.use_cache = false}), recomputed);
}

TEST_F(CheckRunTest, AFileChosenByNoRuleLosesItsCachedResults) {
  temp_.write("a.py", "print(1)\n");
  temp_.write("b.py", "print(2)\n");
  RuleFile config;
  config.rules = {rule("p", "call:print", {"a.py"})};
  EXPECT_EQ(found(config), std::vector<std::string>{"a.py:1:1 p"});
  ResultCache cache = load_cache(dir_);
  ASSERT_EQ(cache.data.files.size(), 1u);
  // An entry for b.py under the rule's key, as a run before the include was added left it.
  const CachedFile& a = cache.data.files.at("a.py");
  ASSERT_EQ(a.results.size(), 1u);
  store_results(cache, "b.py", "0", cache.data.texts[a.results.front().key], {});
  ASSERT_TRUE(save_cache(cache).ok());

  EXPECT_EQ(found(config), std::vector<std::string>{"a.py:1:1 p"});
  EXPECT_FALSE(load_cache(dir_).data.files.count("b.py"));
}

// A hit saves a rule's walk, never the parse: every listed file is parsed in every run, with
// or without a warm cache, whether or not a rule chooses it.
TEST_F(CheckRunTest, EveryListedFileIsParsedWarmOrCold) {
  temp_.write("a.py", "print(1)\neval(2)\n");
  temp_.write("b.py", "print(3)\n");
  temp_.write("tests/t.py", "print(4)\n");
  RuleFile config;
  // tests/t.py is chosen by no rule.
  config.rules = {rule("no-print", "call:print", {}, {"tests/**"}),
                  rule("no-eval", "call:eval", {"a.py"})};
  const std::vector<std::string> cold = {"a.py:1:1 no-print", "a.py:2:1 no-eval",
                                         "b.py:1:1 no-print"};
  EXPECT_EQ(found(config, ScanOptions{.use_cache = false}), cold);
  EXPECT_EQ(parses(config), 3u);

  EXPECT_EQ(found(config), cold);
  const std::string filled = test_files::contents(cache_path());
  EXPECT_EQ(parses(config), 3u);
  EXPECT_EQ(found(config), cold);
  EXPECT_EQ(test_files::contents(cache_path()), filled);

  // A rule added between runs: a.py has one rule pending now, b.py none.
  config.rules.push_back(rule("any-call", "call:*", {"a.py"}));
  EXPECT_EQ(parses(config), 3u);
}

// Cached findings never hide a syntax error: not in an edited file, which misses the cache,
// not in a file that no rule chooses, and not in a file whose every chosen rule hits, as with
// an entry written by hand for the broken text. The failed run leaves the cache alone.
TEST_F(CheckRunTest, AWarmCacheDoesNotHideASyntaxError) {
  const std::string broken = "print((\n";
  struct Case {
    std::string file;
    bool hand_written_entry;
  };
  for (const Case& c : {Case{"a.py", false}, Case{"other/o.py", false}, Case{"a.py", true}}) {
    SCOPED_TRACE(c.file + (c.hand_written_entry ? ", with an entry for the broken text" : ""));
    test_files::TempDir temp;
    temp.write("a.py", "print(1)\n");
    temp.write("other/o.py", "x = 1\n");
    RuleFile config;
    config.rules = {rule("p", "call:print", {"a.py"})};
    ASSERT_TRUE(compile_and_check(temp.path(), config, {}).ok());

    temp.write(c.file, broken);
    if (c.hand_written_entry) {
      ResultCache cache = load_cache(temp.path());
      const CachedFile& a = cache.data.files.at("a.py");
      const std::string key = cache.data.texts[a.results.front().key];
      store_results(cache, "a.py", content_hash(broken), key, {});
      ASSERT_TRUE(save_cache(cache).ok());
    }
    const std::string filled = test_files::contents(temp / ".vorkel-cache.json");
    Result<std::vector<Finding>> findings = compile_and_check(temp.path(), config, {});
    ASSERT_FALSE(findings.ok());
    EXPECT_EQ(findings.error(), temp / c.file + ":1:1: invalid Python syntax: print((");
    EXPECT_EQ(test_files::contents(temp / ".vorkel-cache.json"), filled);
  }
}

// Two rules whose texts, joined by "|", would spell one results key: neither is ever handed
// the other's findings, in one run or in the next.
TEST_F(CheckRunTest, RulesWhoseTextsHoldABarKeepTheirOwnFindings) {
  temp_.write("m.py", "foo()\nbar()\n");
  Rule first = rule("x|call:foo", "call:bar");
  first.message = "m";
  Rule second = rule("x", "call:foo");
  second.message = "call:bar|m";
  RuleFile only_first, only_second, both;
  only_first.rules = {first};
  only_second.rules = {second};
  both.rules = {first, second};

  EXPECT_EQ(found(only_second), std::vector<std::string>{"m.py:1:1 x"});
  EXPECT_EQ(found(only_first), std::vector<std::string>{"m.py:2:1 x|call:foo"});
  const std::vector<std::string> expected = {"m.py:1:1 x", "m.py:2:1 x|call:foo"};
  EXPECT_EQ(found(both, ScanOptions{.use_cache = false}), expected);
  EXPECT_EQ(found(both), expected);
  EXPECT_EQ(found(both), expected);
}

// What a rewrite checks each file against: the hash of the text matched in each file with
// findings of any rule, under the path its findings carry.
TEST_F(CheckRunTest, ScannedHashesNameTheFilesWithFindings) {
  temp_.write("a.py", "print(1)\n");
  temp_.write("b.py", "x = 1\n");
  temp_.write("c.py", "eval(1)\n");
  RuleFile config;
  config.rules = {rule("p", "call:print"), rule("e", "call:eval")};
  ScannedHashes scanned;
  Result<std::vector<Finding>> findings = compile_and_check(dir_, config, {}, &scanned);
  ASSERT_TRUE(findings.ok()) << findings.error();
  EXPECT_EQ(scanned, (ScannedHashes{{temp_ / "a.py", content_hash("print(1)\n")},
                                    {temp_ / "c.py", content_hash("eval(1)\n")}}));
}

TEST_F(CheckRunTest, BackslashNameAndSlashPathKeepTheirOwnFindings) {
  // Listed component by component: back/slash.py first.
  expect_shared_key_keeps_files_apart({"back/slash.py", "back/slash.py"},
                                      {"back\\slash.py", "back\\slash.py"});
}

// Both names show as the same text, so this pins what the cache keeps for them.
TEST_F(CheckRunTest, NamesThatDecodeAlikeKeepTheirOwnFindings) {
  if (!test_files::can_create(temp_ / "\xff.py"))
    GTEST_SKIP() << "this file system refuses names that are not UTF-8";
  expect_shared_key_keeps_files_apart({"\xfe.py", "\xef\xbf\xbd.py"},
                                      {"\xff.py", "\xef\xbf\xbd.py"});
}

TEST(RuleCacheKey, EveryPieceInItsPlace) {
  RuleFile config;
  config.variables = {{"name", "os"}, {"shared", "config"}};
  Rule plain = rule("no-print", "call:print");
  plain.message = "avoid print";
  Rule patterned = rule("r", "call:$name", {"src/**"}, {"t\"x"});
  patterned.message = "m";
  patterned.severity = "error";
  patterned.variables = {{"shared", "rule"}};

  RuleFile none;
  Result<CompiledRule> plain_compiled = compile_rule(none, plain);
  ASSERT_TRUE(plain_compiled.ok());
  EXPECT_EQ(rule_cache_key(*plain_compiled, "src", {}, {}),
            "resolver-v1|check|no-print|call:print|avoid print|warning|vars={}|root=src|"
            "include=[]|rule_include=[]|exclude=[]|rule_exclude=[]");

  config.rules = {patterned};
  Result<CompiledRule> compiled = compile_rule(config, config.rules[0]);
  ASSERT_TRUE(compiled.ok()) << compiled.error();
  ScanOptions options;
  options.include = {"a"};
  options.exclude = {"cli"};
  EXPECT_EQ(rule_cache_key(*compiled, "./d\xff", options, {"cli", "conf"}),
            "resolver-v1|check|r|call:$name|m|error|"
            "vars={\"name\": \"os\", \"shared\": \"rule\"}|root=./d\xef\xbf\xbd|"
            "include=[\"a\"]|rule_include=[\"src/**\"]|exclude=[\"cli\", \"conf\"]|"
            "rule_exclude=[\"t\\\"x\"]");
}

TEST(SelectedRules, IndicesAscendAndInfosCarryTheRule) {
  RuleFile config;
  config.rules = {rule("a", "call:x", {"*.py"}), rule("b", "call:x", {"src/**"}),
                  rule("c", "call:y")};
  config.rules[2].severity = "error";
  Result<std::vector<CompiledRule>> compiled = compile_rules(config);
  ASSERT_TRUE(compiled.ok());
  Result<RuleSelection> selection = build_rule_selection(".", {}, {}, *compiled);
  ASSERT_TRUE(selection.ok());
  EXPECT_EQ(selected_rule_indices(*selection, "m.py"), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(selected_rule_indices(*selection, "src/m.py"), (std::vector<size_t>{1, 2}));

  // Each chosen rule matches its own query and names itself in its findings.
  test_files::TempDir temp;
  temp.write("m.py", "y()\nx()\n");
  Result<std::vector<Finding>> findings = run_check(temp.path(), config, *compiled, {});
  ASSERT_TRUE(findings.ok()) << findings.error();
  ASSERT_EQ(findings->size(), 2u);
  const Finding& c = (*findings)[0];
  EXPECT_EQ(c.text, "y()");
  EXPECT_EQ(c.rule_id, "c");
  EXPECT_EQ(c.severity, "error");
  const Finding& a = (*findings)[1];
  EXPECT_EQ(a.text, "x()");
  EXPECT_EQ(a.rule_id, "a");
  EXPECT_EQ(a.message, "avoid a");
  EXPECT_EQ(a.severity, "warning");
}

}  // namespace
}  // namespace vorkel
