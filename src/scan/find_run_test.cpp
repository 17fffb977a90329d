#include "scan/find_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/content_hash.h"
#include "match_testing.h"
#include "scan/file_discovery.h"
#include "scan/result_cache.h"
#include "scan/results_key.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using match_testing::query_of;

// A file with `count` print calls, one per line.
std::string prints(int count) {
  std::string source;
  for (int i = 0; i < count; ++i) source += "print(" + std::to_string(i) + ")\n";
  return source;
}

ScanOptions cached_options() {
  ScanOptions options;
  options.cache_identity = FindIdentity{"call:print", {}};
  return options;
}

class FindRunTest : public ::testing::Test {
 protected:
  Result<std::vector<Finding>> run(const ScanOptions& options, const RuleInfo& info = {},
                                   const std::string& root = "") {
    return run_find(root.empty() ? dir_ : root, query_, options, info);
  }
  // "path-below-the-directory:line text" of each finding, in list order.
  std::vector<std::string> found(const ScanOptions& options, const std::string& root = "") {
    Result<std::vector<Finding>> findings = run(options, {}, root);
    EXPECT_TRUE(findings.ok()) << findings.error();
    return findings.ok() ? shown(*findings) : std::vector<std::string>{};
  }
  std::vector<std::string> shown(const std::vector<Finding>& findings) const {
    std::vector<std::string> out;
    for (const Finding& f : findings) {
      std::string path = f.path.starts_with(dir_ + "/") ? f.path.substr(dir_.size() + 1) : f.path;
      out.push_back(path + ":" + std::to_string(f.line) + " " + f.text);
    }
    return out;
  }
  std::string cache_path() const { return temp_ / ".vorkel-cache.json"; }
  bool cache_exists() const { return std::filesystem::exists(cache_path()); }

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
    ScanOptions options = cached_options();
    temp_.write(last.name, source);
    EXPECT_EQ(found(options), std::vector<std::string>{last.shown + ":1 print(1)"});
    temp_.write(first.name, source);
    const std::vector<std::string> both = {first.shown + ":1 print(1)",
                                           last.shown + ":1 print(1)"};
    EXPECT_EQ(found(options), both);
    EXPECT_EQ(found(options), both);
    EXPECT_TRUE(load_cache(dir_).data.files.empty());
    ASSERT_EQ(::unlink((temp_ / last.name).c_str()), 0);
    EXPECT_EQ(found(options), std::vector<std::string>{first.shown + ":1 print(1)"});
  }

  test_files::TempDir temp_;
  const std::string dir_ = temp_.path();
  const Query query_ = query_of("call:print");
};

TEST_F(FindRunTest, MergeInFileOrderAndTheMaxMatchesCut) {
  struct Case {
    std::string name;
    std::optional<uint64_t> max_matches;
    std::string broken;  // a file made unparsable, or none
    std::vector<std::string> expected;
    std::string error;
  };
  const std::string all[] = {"a.py:1 print(0)", "b.py:1 print(0)", "b.py:2 print(1)",
                             "b.py:3 print(2)", "c.py:1 print(0)"};
  const Case cases[] = {
      {"no limit", {}, "", {all[0], all[1], all[2], all[3], all[4], "c.py:2 print(1)",
                            "c.py:3 print(2)", "c.py:4 print(3)", "c.py:5 print(4)"}, ""},
      {"limit 0", 0, "", {}, ""},
      {"limit 2 cuts inside the second file", 2, "", {all[0], all[1]}, ""},
      {"limit 2 never looks at the third file", 2, "c.py", {all[0], all[1]}, ""},
      {"limit reached exactly at a file's end", 4, "c.py", {all[0], all[1], all[2], all[3]}, ""},
      {"limit past the error", 5, "c.py", {}, "c.py:1:5: invalid Python syntax: x = = 1"},
      {"limit 0 still looks at the first file", 0, "a.py", {},
       "a.py:1:5: invalid Python syntax: x = = 1"},
      {"an error before any limit", {}, "b.py", {}, "b.py:1:5: invalid Python syntax: x = = 1"},
  };
  for (const Case& c : cases) {
    temp_.write("a.py", prints(1));
    temp_.write("b.py", prints(3));
    temp_.write("c.py", prints(5));
    if (!c.broken.empty()) temp_.write(c.broken, "x = = 1\n");
    ScanOptions options;
    options.max_matches = c.max_matches;
    options.num_workers = 2;
    Result<std::vector<Finding>> findings = run(options);
    if (c.error.empty()) {
      ASSERT_TRUE(findings.ok()) << c.name << ": " << findings.error();
      EXPECT_EQ(shown(*findings), c.expected) << c.name;
    } else {
      ASSERT_FALSE(findings.ok()) << c.name;
      EXPECT_EQ(findings.error(), dir_ + "/" + c.error) << c.name;
    }
  }
}

TEST_F(FindRunTest, FileOrderDoesNotDependOnTheWorkers) {
  // Component order differs from byte order here: pkg0/m0.py comes before pkg0-a.py.
  std::vector<std::string> names;
  for (int d = 0; d < 6; ++d) {
    for (int f = 0; f < 40; ++f) {
      std::string name = "pkg" + std::to_string(d) + "/m" + std::to_string(f) + ".py";
      names.push_back(name);
      temp_.write(name, prints((d * 7 + f) % 4));
    }
    temp_.write("pkg" + std::to_string(d) + "-a.py", prints(1));
  }
  ScanOptions options;
  options.use_cache = false;
  options.num_workers = 1;
  std::vector<std::string> one = found(options);

  // One worker gives the discovery order, lines in order within each file.
  Result<FileSelector> selector = build_file_selector(dir_, {{}}, {}, false);
  ASSERT_TRUE(selector.ok());
  Result<std::vector<std::string>> files = discover_files(dir_, *selector);
  ASSERT_TRUE(files.ok());
  std::vector<std::string> expected;
  for (const std::string& file : *files) {
    std::string source = test_files::contents(file);
    int line = 0;
    for (size_t at = 0; at < source.size(); at = source.find('\n', at) + 1, ++line)
      expected.push_back(file.substr(dir_.size() + 1) + ":" + std::to_string(line + 1) +
                         " print(" + std::to_string(line) + ")");
  }
  EXPECT_EQ(one, expected);

  for (uint64_t workers : {2, 8}) {
    options.num_workers = workers;
    EXPECT_EQ(found(options), one) << workers << " workers";
  }
}

TEST_F(FindRunTest, CacheHitsChangesAndRoots) {
  temp_.write("a.py", prints(1));
  temp_.write("b.py", prints(2));
  ScanOptions options = cached_options();
  EXPECT_EQ(found(options), (std::vector<std::string>{"a.py:1 print(0)", "b.py:1 print(0)",
                                                      "b.py:2 print(1)"}));
  ASSERT_TRUE(cache_exists());

  // Findings no parse could give, stored out of order: a hit must take them as they are,
  // only sorted.
  ResultCache cache = load_cache(dir_);
  std::string key = find_results_key(*options.cache_identity, dir_, options);
  const std::string hash = cache.data.files.at("a.py").hash;
  std::vector<Finding> stored = lookup_results(cache, "a.py", hash, key).value();
  ASSERT_EQ(stored.size(), 1u);
  Finding later = stored[0];
  later.line = 9;
  later.text = "from the cache, second";
  stored[0].line = 3;
  stored[0].text = "from the cache, first";
  stored.insert(stored.begin(), later);
  store_results(cache, "a.py", hash, key, stored);
  ASSERT_TRUE(save_cache(cache).ok());
  // Written again with the same content: only the content decides.
  temp_.write("a.py", prints(1));
  const std::vector<std::string> warm = {"a.py:3 from the cache, first",
                                         "a.py:9 from the cache, second", "b.py:1 print(0)",
                                         "b.py:2 print(1)"};
  EXPECT_EQ(found(options), warm);

  // A changed file is matched again; the unchanged one still comes from the cache.
  temp_.write("b.py", "x = 1\n" + prints(1));
  EXPECT_EQ(found(options), (std::vector<std::string>{"a.py:3 from the cache, first",
                                                      "a.py:9 from the cache, second",
                                                      "b.py:2 print(0)"}));

  // Another spelling of the root is another request: matched afresh, stored beside the first.
  std::string other_root = dir_ + "/.";
  EXPECT_EQ(found(options, other_root),
            (std::vector<std::string>{"./a.py:1 print(0)", "./b.py:2 print(0)"}));
  ResultCache after = load_cache(dir_);
  EXPECT_EQ(after.data.files.at("a.py").results.size(), 2u);
  EXPECT_EQ(found(options).front(), warm.front());
}

TEST_F(FindRunTest, BackslashNameAndSlashPathKeepTheirOwnFindings) {
  // Listed component by component: back/slash.py first.
  expect_shared_key_keeps_files_apart({"back/slash.py", "back/slash.py"},
                                      {"back\\slash.py", "back\\slash.py"});
}

// Both names show as the same text, so this pins what the cache keeps for them.
TEST_F(FindRunTest, NamesThatDecodeAlikeKeepTheirOwnFindings) {
  if (!test_files::can_create(temp_ / "\xff.py"))
    GTEST_SKIP() << "this file system refuses names that are not UTF-8";
  expect_shared_key_keeps_files_apart({"\xfe.py", "\xef\xbf\xbd.py"},
                                      {"\xff.py", "\xef\xbf\xbd.py"});
}

TEST_F(FindRunTest, EmptyFileListStillPrunesAndWritesTheCache) {
  temp_.write("notes.txt", "print(1)\n");
  EXPECT_TRUE(found(cached_options()).empty());
  EXPECT_EQ(test_files::contents(cache_path()), "{\n  \"version\": 3,\n  \"files\": {}\n}");

  // A file that is gone loses this request's results; another request's entry stays.
  ScanOptions options = cached_options();
  ResultCache cache = load_cache(dir_);
  std::string key = find_results_key(*options.cache_identity, dir_, options);
  store_results(cache, "gone.py", "cbf29ce48422232584222325cbf29ce4", key, {});
  store_results(cache, "kept.py", "cbf29ce48422232584222325cbf29ce4", "other request", {});
  ASSERT_TRUE(save_cache(cache).ok());
  EXPECT_TRUE(found(options).empty());
  ResultCache after = load_cache(dir_);
  EXPECT_EQ(after.data.files.size(), 1u);
  EXPECT_EQ(after.data.files.count("kept.py"), 1u);
}

TEST_F(FindRunTest, CacheIsNeitherReadNorWrittenWhenOff) {
  temp_.write("a.py", prints(1));
  struct Case {
    std::string name;
    ScanOptions options;
  };
  ScanOptions no_cache = cached_options();
  no_cache.use_cache = false;
  ScanOptions limited = cached_options();
  limited.max_matches = 10;
  ScanOptions anonymous = cached_options();
  anonymous.cache_identity.reset();
  const Case cases[] = {{"use_cache off", no_cache},
                        {"max_matches", limited},
                        {"no cache identity", anonymous}};
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.options), (std::vector<std::string>{"a.py:1 print(0)"})) << c.name;
    EXPECT_FALSE(cache_exists()) << c.name;
  }
  // A stored finding is not taken either.
  ASSERT_EQ(found(cached_options()).size(), 1u);
  ResultCache cache = load_cache(dir_);
  const std::string hash = cache.data.files.at("a.py").hash;
  std::vector<std::string> keys;
  for (const CachedResults& results : cache.data.files.at("a.py").results)
    keys.push_back(cache.data.texts[results.key]);
  for (const std::string& key : keys) {
    std::vector<Finding> findings = lookup_results(cache, "a.py", hash, key).value();
    findings.front().text = "stale";
    store_results(cache, "a.py", hash, key, findings);
  }
  ASSERT_TRUE(save_cache(cache).ok());
  std::string saved = test_files::contents(cache_path());
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.options), (std::vector<std::string>{"a.py:1 print(0)"})) << c.name;
    EXPECT_EQ(test_files::contents(cache_path()), saved) << c.name;
  }
}

TEST_F(FindRunTest, FailedRunSavesNothing) {
  temp_.write("a.py", prints(1));
  temp_.write("b.py", "def f(:\n");
  Result<std::vector<Finding>> findings = run(cached_options());
  ASSERT_FALSE(findings.ok());
  EXPECT_EQ(findings.error(), dir_ + "/b.py:1:7: invalid Python syntax: def f(:");
  EXPECT_FALSE(cache_exists());
}

TEST_F(FindRunTest, UnwritableCacheLeavesTheFindingsAlone) {
  temp_.write("a.py", prints(1));
  // The temporary file's name is taken by a directory, so the save fails.
  temp_.mkdir(".vorkel-cache.json.tmp");
  EXPECT_EQ(found(cached_options()), (std::vector<std::string>{"a.py:1 print(0)"}));
  EXPECT_FALSE(cache_exists());
}

TEST_F(FindRunTest, RuleInfoReachesTheFindings) {
  temp_.write("a.py", "print(1)  # vorkel: ignore\n\nprint(2)\n");
  temp_.write("b.py", "# vorkel: ignore-file no-print\nprint(3)\n");
  const RuleInfo info{"no-print", "avoid print", "error"};
  Result<std::vector<Finding>> findings = run(cached_options(), info);
  ASSERT_TRUE(findings.ok()) << findings.error();
  ASSERT_EQ(shown(*findings), (std::vector<std::string>{"a.py:3 print(2)"}));
  EXPECT_EQ(findings->front().rule_id, "no-print");
  EXPECT_EQ(findings->front().message, "avoid print");
  EXPECT_EQ(findings->front().severity, "error");
  // Without an id the markers do nothing.
  EXPECT_EQ(found(ScanOptions{}).size(), 3u);
}

// What a rewrite checks each file against: the hash of the text matched in each file with
// findings, under the listed path its findings carry. Two files whose paths read alike as
// text (a name that is not UTF-8 and its replacement) keep their own raw paths and hashes.
TEST_F(FindRunTest, ScannedHashesNameTheFilesWithFindings) {
  temp_.write("a.py", prints(2));
  temp_.write("b.py", "x = 1\n");
  temp_.write("\xff.py", prints(1));
  temp_.write("\xef\xbf\xbd.py", prints(3));
  ScannedHashes scanned;
  Result<std::vector<Finding>> findings = run_find(dir_, query_, {}, {}, &scanned);
  ASSERT_TRUE(findings.ok()) << findings.error();
  EXPECT_EQ(scanned, (ScannedHashes{{temp_ / "a.py", content_hash(prints(2))},
                                    {temp_ / "\xef\xbf\xbd.py", content_hash(prints(3))},
                                    {temp_ / "\xff.py", content_hash(prints(1))}}));
  const std::string shown = temp_ / "\xef\xbf\xbd.py";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {temp_ / "a.py", temp_ / "a.py"},
      {temp_ / "a.py", temp_ / "a.py"},
      {shown, temp_ / "\xef\xbf\xbd.py"},
      {shown, temp_ / "\xef\xbf\xbd.py"},
      {shown, temp_ / "\xef\xbf\xbd.py"},
      {shown, temp_ / "\xff.py"}};
  auto paths = [](const std::vector<Finding>& findings) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Finding& f : findings) out.emplace_back(f.path, f.listed());
    return out;
  };
  EXPECT_EQ(paths(*findings), expected);
  // The listed paths travel with the findings of every run, cached ones included.
  for (const char* run : {"cold", "warm"}) {
    Result<std::vector<Finding>> plain = run_find(dir_, query_, cached_options(), {});
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(paths(*plain), expected) << run;
  }
}

TEST_F(FindRunTest, SelectionAppliesBeforeMatching) {
  temp_.write("src/a.py", prints(1));
  temp_.write("tests/t.py", "x = = 1\n");
  temp_.write("build/gen.py", prints(1));
  ScanOptions options;
  options.include = {"src/**", "tests/**", "build/**"};
  options.required = {{"**/a.py", "**/gen.py"}};
  options.exclude = {"build/**"};
  EXPECT_EQ(found(options), (std::vector<std::string>{"src/a.py:1 print(0)"}));
}

}  // namespace
}  // namespace vorkel
