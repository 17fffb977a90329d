#include "scan/result_cache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "base/content_hash.h"
#include "base/json_text.h"
#include "findings/finding_json.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

namespace fs = std::filesystem;

class ResultCacheTest : public ::testing::Test {
 protected:
  void write_cache(const std::string& text) const { temp_.write(".vorkel-cache.json", text); }
  std::string cache_path() const { return temp_ / ".vorkel-cache.json"; }

  test_files::TempDir temp_;
  const std::string dir_ = temp_.path();
};

Finding finding(std::string path, uint64_t line, std::string text,
                std::optional<std::string> rule_id = {}) {
  Finding f;
  f.path = std::move(path);
  f.line = line;
  f.column = 1;
  f.text = std::move(text);
  f.rule_id = std::move(rule_id);
  return f;
}

// The results keys that a file's entry holds, in order.
std::vector<std::string> results_keys(const ResultCache& cache, const std::string& file_key) {
  std::vector<std::string> keys;
  for (const CachedResults& results : cache.data.files.at(file_key).results)
    keys.push_back(cache.data.texts[results.key]);
  return keys;
}

const char kSavedCache[] =
    "{\n"
    "  \"version\": 3,\n"
    "  \"files\": {\n"
    "    \"a.py\": {\n"
    "      \"hash\": \"e71fa2190541574b7bab84f7414251ac\",\n"
    "      \"results\": {\n"
    "        \"check|r\": [\n"
    "          {\n"
    "            \"path\": \"src/a.py\",\n"
    "            \"line\": 2,\n"
    "            \"column\": 1,\n"
    "            \"text\": \"print(\\\"\\u0001\\\")\",\n"
    "            \"rule_id\": \"r\"\n"
    "          }\n"
    "        ],\n"
    "        \"find|q\": []\n"
    "      }\n"
    "    },\n"
    "    \"pkg/b.py\": {\n"
    "      \"hash\": \"cbf29ce48422232584222325cbf29ce4\",\n"
    "      \"results\": {\n"
    "        \"find|q\": [\n"
    "          {\n"
    "            \"path\": \"src/pkg/b.py\",\n"
    "            \"line\": 1,\n"
    "            \"column\": 1,\n"
    "            \"text\": \"f()\"\n"
    "          }\n"
    "        ]\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}";

TEST_F(ResultCacheTest, SavedFileIsPrettyJsonInKeyOrderWithoutFinalLineFeed) {
  ResultCache cache = load_cache(dir_);
  // Stored out of key order; the file lists keys in byte order.
  store_results(cache, "pkg/b.py", content_hash(""), "find|q",
                {finding("src/pkg/b.py", 1, "f()")});
  store_results(cache, "a.py", content_hash("abc"), "find|q", {});
  store_results(cache, "a.py", content_hash("abc"), "check|r",
                {finding("src/a.py", 2, "print(\"\x01\")", "r")});
  ASSERT_TRUE(save_cache(cache).ok());
  EXPECT_EQ(test_files::contents(cache_path()), kSavedCache);
  EXPECT_FALSE(fs::exists(temp_ / ".vorkel-cache.json.tmp"));

  ResultCache again = load_cache(dir_);
  EXPECT_EQ(again.data, cache.data);
}

TEST_F(ResultCacheTest, EmptyCacheIsSavedToo) {
  ResultCache cache = load_cache(temp_ / "missing-dir-is-fine-for-loading");
  EXPECT_TRUE(cache.data.files.empty());
  cache = load_cache(dir_);
  ASSERT_TRUE(save_cache(cache).ok());
  EXPECT_EQ(test_files::contents(cache_path()), "{\n  \"version\": 3,\n  \"files\": {}\n}");
}

TEST_F(ResultCacheTest, LocationFollowsPath) {
  temp_.write("src/pkg/a.py");
  temp_.write("top.py");
  test_files::ScopedChdir inside(dir_);
  struct Case {
    std::string path;
    std::string root;
    std::string cache_file;
  };
  const Case cases[] = {
      {"src", "src", "src/.vorkel-cache.json"},
      {"src/", "src/", "src/.vorkel-cache.json"},
      {"src/pkg/a.py", "src/pkg", "src/pkg/.vorkel-cache.json"},
      {"top.py", "", ".vorkel-cache.json"},
      {"./top.py", ".", "./.vorkel-cache.json"},
      {"absent", "absent", "absent/.vorkel-cache.json"},
      {"absent.py", "absent.py", "absent.py/.vorkel-cache.json"},
      {dir_ + "/src/pkg/a.py", dir_ + "/src/pkg", dir_ + "/src/pkg/.vorkel-cache.json"},
  };
  for (const Case& c : cases) {
    ResultCache cache = load_cache(c.path);
    EXPECT_EQ(cache.root, c.root) << c.path;
    EXPECT_EQ(cache.cache_file, c.cache_file) << c.path;
  }
  // A bare file name reads and writes the cache in the current directory.
  ResultCache cache = load_cache("top.py");
  store_results(cache, "top.py", "h", "k", {});
  ASSERT_TRUE(save_cache(cache).ok());
  EXPECT_EQ(load_cache("top.py").data, cache.data);
  EXPECT_TRUE(fs::exists(dir_ + "/.vorkel-cache.json"));
}

TEST_F(ResultCacheTest, UnusableFilesLoadAsEmptyAndAreReplacedOnSave) {
  // Every text below would hold an entry if it were read leniently.
  std::string good = kSavedCache;
  const std::string entry = "\"a.py\": {\"hash\": \"h\", \"results\": {}}";
  const std::string files = "\"files\": {" + entry + "}";
  const std::string finding_list = "{\"a.py\": {\"hash\": \"h\", \"results\": {\"k\": [";
  const std::string cases[] = {
      good.substr(0, good.size() / 2),                         // truncated
      good.substr(0, good.size() - 1),                         // last brace missing
      good + "\n{}",                                           // trailing text
      good + "x",                                              //
      "\xef\xbb\xbf" + good,                                   // byte-order mark
      "{\"version\": 2, " + files + "}",                       // another version
      "{\"version\": 4294967299, " + files + "}",              // wider than 32 bits
      "{\"version\": 3.0, " + files + "}",                     //
      "{\"version\": \"3\", " + files + "}",                   //
      "{" + files + "}",                                       // version missing
      "{\"version\": 3, " + files + ", \"version\": 3}",       // duplicate member
      "{\"version\": 3, " + files + ", " + files + "}",        //
      "[3, {" + entry + "}, 0]",                               // array of the wrong length
      "{\"version\": 3, \"files\": {" + entry + ", \"b.py\": {\"hash\": \"h\"}}}",
      "{\"version\": 3, \"files\": {" + entry + ", \"b.py\": {\"hash\": 1, \"results\": {}}}}",
      "{\"version\": 3, \"files\": " + finding_list +
          "{\"path\": \"a.py\", \"column\": 1, \"text\": \"t\"}]}}}}",  // finding without line
      "{\"version\": 3, \"files\": " + finding_list +
          "{\"path\": \"a.py\", \"line\": -1, \"column\": 1, \"text\": \"t\"}]}}}}",
      "{\"version\": 3, \"files\": " + finding_list + "{}, 1]}}}}",
      "{\"version\": 3, \"files\": {\"a.py\": {\"hash\": \"h\", \"results\": {\"k\": {}}}}}",
      "{\"version\": 3, \"files\": {\"\xff\": {\"hash\": \"h\", \"results\": {}}}}",  // not UTF-8
      "{\"version\": 3, \"files\": {" + entry + "}, \"deep\": " + std::string(100000, '[') +
          std::string(100000, ']') + "}",
      std::string(1000000, '{'),
      "",
  };
  for (const std::string& text : cases) {
    write_cache(text);
    ResultCache cache = load_cache(dir_);
    EXPECT_EQ(cache.data, CacheData{}) << text.substr(0, 200);
    ASSERT_TRUE(save_cache(cache).ok());
    EXPECT_EQ(test_files::contents(cache_path()), "{\n  \"version\": 3,\n  \"files\": {}\n}");
  }
  // The same shapes, well formed, do load.
  for (const std::string& text : {"{\"version\": 3, " + files + "}", "[3, {" + entry + "}]"}) {
    write_cache(text);
    EXPECT_EQ(load_cache(dir_).data.files.size(), 1u) << text;
  }
}

TEST_F(ResultCacheTest, LenientButValidForms) {
  const std::string cases[] = {
      // members in any order, unknown ones skipped, white space around the document
      "\n {\"files\": {\"a.py\": {\"results\": {\"k\": [[\"a.py\", 1, 1, \"t\", null, null, "
      "null]]}, \"hash\": \"h\", \"extra\": [{}]}}, \"comment\": null, \"version\": 3}\r\n\t",
      // records as arrays of their values
      "[3, {\"a.py\": [\"h\", {\"k\": [{\"path\": \"a.py\", \"line\": 1, \"column\": 1, "
      "\"text\": \"t\", \"message\": null}]}]}]",
      // a repeated map key keeps its last value
      "{\"version\": 3, \"files\": {\"a.py\": {\"hash\": \"old\", \"results\": {}}, \"a.py\": "
      "{\"hash\": \"h\", \"results\": {\"k\": [], \"k\": [{\"path\": \"a.py\", \"line\": 1, "
      "\"column\": 1, \"text\": \"t\"}]}}}}",
  };
  for (const std::string& text : cases) {
    write_cache(text);
    ResultCache cache = load_cache(dir_);
    std::optional<std::vector<Finding>> found = lookup_results(cache, "a.py", "h", "k");
    ASSERT_TRUE(found.has_value()) << text;
    EXPECT_EQ(*found, std::vector<Finding>{finding("a.py", 1, "t")}) << text;
  }
}

TEST_F(ResultCacheTest, StoreLookupAndHashChange) {
  ResultCache cache = load_cache(dir_);
  std::vector<Finding> found = {finding("a.py", 3, "f()"), finding("a.py", 1, "g()")};
  store_results(cache, "a.py", "h1", "find|q", found);
  store_results(cache, "a.py", "h1", "check|r", {});

  EXPECT_EQ(lookup_results(cache, "a.py", "h1", "find|q"), found);  // stored order kept
  EXPECT_EQ(lookup_results(cache, "a.py", "h1", "check|r"), std::vector<Finding>{});
  EXPECT_EQ(lookup_results(cache, "a.py", "h2", "find|q"), std::nullopt);
  EXPECT_EQ(lookup_results(cache, "a.py", "h1", "find|other"), std::nullopt);
  EXPECT_EQ(lookup_results(cache, "b.py", "h1", "find|q"), std::nullopt);

  // Same hash: other requests' results stay; the list is replaced.
  store_results(cache, "a.py", "h1", "find|q", {finding("a.py", 7, "k()")});
  EXPECT_EQ(lookup_results(cache, "a.py", "h1", "find|q"),
            std::vector<Finding>{finding("a.py", 7, "k()")});
  EXPECT_TRUE(lookup_results(cache, "a.py", "h1", "check|r").has_value());

  // New content: every other request's results for the file go.
  store_results(cache, "a.py", "h2", "find|q", {});
  EXPECT_EQ(lookup_results(cache, "a.py", "h2", "check|r"), std::nullopt);
  EXPECT_EQ(lookup_results(cache, "a.py", "h1", "find|q"), std::nullopt);
  EXPECT_EQ(cache.data.files.at("a.py").results.size(), 1u);
}

// What earlier runs stored is kept only where this run confirms it, by a store or a hit.
TEST_F(ResultCacheTest, PruneRemovesOnlyTheRequestsUnconfirmedEntries) {
  ResultCache earlier = load_cache(dir_);
  store_results(earlier, "seen.py", "h", "find|q", {});
  store_results(earlier, "gone.py", "h", "find|q", {});
  store_results(earlier, "shared.py", "h", "find|q", {});
  store_results(earlier, "shared.py", "h", "check|r", {});
  store_results(earlier, "other.py", "h", "check|r", {});
  ASSERT_TRUE(save_cache(earlier).ok());

  ResultCache cache = load_cache(dir_);
  confirm_results(cache, "seen.py", "find|q");
  // Storing another list rebuilds the entry; the confirmation stays with its list.
  store_results(cache, "seen.py", "h", "check|s", {});
  confirm_results(cache, "other.py", "find|q");  // holds no such results: nothing to keep
  store_results(cache, "new.py", "h", "find|q", {});
  prune_cache(cache, "find|q");
  std::vector<std::string> keys;
  for (const auto& [key, file] : cache.data.files) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"new.py", "other.py", "seen.py", "shared.py"}));
  EXPECT_EQ(results_keys(cache, "seen.py"), (std::vector<std::string>{"check|s", "find|q"}));
  EXPECT_TRUE(lookup_results(cache, "new.py", "h", "find|q").has_value());
  EXPECT_FALSE(lookup_results(cache, "shared.py", "h", "find|q").has_value());
  EXPECT_TRUE(lookup_results(cache, "shared.py", "h", "check|r").has_value());
  EXPECT_TRUE(lookup_results(cache, "other.py", "h", "check|r").has_value());

  // An entry already without results goes even when it was confirmed.
  cache.data.files["empty.py"].hash = "h";
  confirm_results(cache, "empty.py", "check|r");
  confirm_results(cache, "shared.py", "check|r");
  prune_cache(cache, "check|r");
  EXPECT_EQ(cache.data.files.count("empty.py"), 0u);
  EXPECT_EQ(results_keys(cache, "shared.py"), std::vector<std::string>{"check|r"});
  EXPECT_FALSE(lookup_results(cache, "other.py", "h", "check|r").has_value());

  // Confirmations last for the run that made them: the next one starts with none.
  ASSERT_TRUE(save_cache(cache).ok());
  ResultCache next = load_cache(dir_);
  prune_cache(next, "check|r");
  keys.clear();
  for (const auto& [key, file] : next.data.files) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"new.py", "seen.py"}));
}

TEST(CacheFileKey, StripsTheRootComponentWise) {
  struct Case {
    const char* root;
    std::string file;
    std::string key;
  };
  const Case cases[] = {
      {"src", "src/pkg/a.py", "pkg/a.py"},
      {"src/", "src/pkg/a.py", "pkg/a.py"},
      {"src//pkg", "src/pkg/a.py", "a.py"},
      {"./src", "./src/a.py", "a.py"},
      {".", "./a.py", "a.py"},
      {"", "a.py", "a.py"},
      {"src", "srcx/a.py", "srcx/a.py"},
      {"src", "other/a.py", "other/a.py"},
      {"src", "./src/a.py", "./src/a.py"},
      {"/abs/dir", "/abs/dir/a.py", "a.py"},
      {"/abs/dir", "abs/dir/a.py", "abs/dir/a.py"},
      {"src", "src/we\\ird.py", "we/ird.py"},
      {"/", "/a.py", "a.py"},
      {"src", "src", ""},
      {"src", "src/\xff.py", "\xef\xbf\xbd.py"},
  };
  for (const Case& c : cases) {
    ResultCache cache;
    cache.root = c.root;
    EXPECT_EQ(cache_file_key(cache, c.file), c.key) << c.root << " + " << c.file;
  }
}

TEST_F(ResultCacheTest, SaveFailures) {
  // The directory does not exist: the temporary file cannot be written.
  ResultCache cache = load_cache(temp_ / "absent");
  Status status = save_cache(cache);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not write " + dir_ +
                                "/absent/.vorkel-cache.json.tmp: No such file or directory (os error 2)");

  // A directory in the cache file's place: the rename fails and the temporary file goes.
  temp_.mkdir(".vorkel-cache.json/inside");
  cache = load_cache(dir_);
  status = save_cache(cache);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not replace " + cache_path() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(temp_ / ".vorkel-cache.json.tmp"));
  fs::remove_all(cache_path());

  // A text the encoder refuses; the good file on disk is left alone.
  write_cache(kSavedCache);
  cache = load_cache(dir_);
  store_results(cache, "a.py", "h", "k", {finding("a.py", 1, "bad \xff")});
  status = save_cache(cache);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not encode cache: invalid UTF-8 byte at index 4: 0xFF");
  EXPECT_EQ(test_files::contents(cache_path()), kSavedCache);
}

// A cache larger than one piece of the written text, as a run over a large tree leaves it:
// many files under many results keys; findings with escaped and non-ASCII text, with all,
// some or none of the rule fields; one list holding another path. Saved, it is byte for byte
// what json_text writes for the same document built as a tree; loaded, it is the same.
TEST_F(ResultCacheTest, LargeCacheIsWrittenAsJsonTextWritesItAndReadBack) {
  using Results = std::map<std::string, std::vector<Finding>>;
  std::map<std::string, std::pair<std::string, Results>> expected;
  ResultCache cache = load_cache(dir_);
  std::mt19937 random(7);
  const std::string texts[] = {"print(\"caf\xc3\xa9\")", "x\t\x01\\ \"y\"", "",
                               std::string(300, 'w'), "\xf0\x9f\x98\x80 emoji"};
  for (int i = 0; i < 800; ++i) {
    std::string key =
        "pkg" + std::to_string(i % 37) + "/m\xc3\xb6" "dule_" + std::to_string(i) + ".py";
    std::string hash = content_hash(key);
    for (int r = 0; r < 12; ++r) {
      if (random() % 4 == 0) continue;
      std::string results_key = "resolver-v1|check|rule-" + std::to_string(r) + "|\"q\"|\xc3\xa9";
      std::vector<Finding> list;
      for (unsigned k = random() % 5; k > 0; --k) {
        Finding f = finding("src/" + key, random() % 2000, texts[random() % std::size(texts)]);
        f.column = random() % 80 + 1;
        if (r % 3 != 0) f.rule_id = "rule-" + std::to_string(r);
        if (r % 3 == 1) f.message = "m\xc3\xa9ssage " + std::to_string(r);
        if (r % 3 == 1 || r == 3) f.severity = r % 2 ? "warning" : "error";
        if (i % 100 == 0 && k == 1) f.path = "elsewhere.py";
        list.push_back(std::move(f));
      }
      store_results(cache, key, hash, results_key, list);
      expected[key].first = hash;
      expected[key].second[results_key] = list;
    }
  }
  ASSERT_TRUE(save_cache(cache).ok());

  JsonRecord files = JsonRecord::object();
  for (const auto& [key, file] : expected) {
    JsonRecord results = JsonRecord::object();
    for (const auto& [results_key, list] : file.second) {
      JsonRecord findings = JsonRecord::array();
      for (const Finding& f : list) findings.push_back(finding_to_json(f));
      append_member(results, results_key, findings);
    }
    JsonRecord entry = JsonRecord::object();
    append_member(entry, "hash", file.first);
    append_member(entry, "results", results);
    append_member(files, key, entry);
  }
  JsonRecord document = JsonRecord::object();
  append_member(document, "version", 3u);
  append_member(document, "files", files);
  std::string saved = test_files::contents(cache_path());
  ASSERT_GT(saved.size(), 1u << 20);
  EXPECT_TRUE(saved == *json_text(document, JsonLayout::Pretty));

  ResultCache loaded = load_cache(dir_);
  EXPECT_EQ(loaded.data, cache.data);
  ASSERT_EQ(loaded.data.files.size(), expected.size());
  for (const auto& [key, file] : expected) {
    for (const auto& [results_key, list] : file.second)
      EXPECT_EQ(lookup_results(loaded, key, file.first, results_key), list) << key;
  }
}

// A text refused after the first pieces were written: the temporary file goes, the cache
// file stays as it was.
TEST_F(ResultCacheTest, LateEncodingFailureLeavesTheCacheFileAlone) {
  write_cache(kSavedCache);
  for (const std::string& bad_key : {std::string("zz.py"), std::string("zz.py\xc3")}) {
    ResultCache cache = load_cache(dir_);
    for (int i = 0; i < 20000; ++i)
      store_results(cache, "f" + std::to_string(i), "h", "k", {finding("p.py", 1, "text")});
    store_results(cache, bad_key, "h", "k", {finding("p.py", 1, "bad \xff")});
    Status status = save_cache(cache);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(),
              bad_key == "zz.py"
                  ? "could not encode cache: invalid UTF-8 byte at index 4: 0xFF"
                  : "could not encode cache: incomplete UTF-8 string; last byte: 0xC3");
    EXPECT_EQ(test_files::contents(cache_path()), kSavedCache);
    EXPECT_FALSE(fs::exists(temp_ / ".vorkel-cache.json.tmp"));
  }
}

// Nothing planted at the temporary file's name is written through. A stale file or a hard
// link there gives way to the save, which succeeds; a symbolic link makes it fail and stays,
// and the cache file is left alone. A linked file keeps its own text.
TEST_F(ResultCacheTest, TemporaryFileLinkIsNotWrittenThrough) {
  using Plant = void (*)(const test_files::TempDir&, const std::string& temporary);
  struct Case {
    std::string name;
    Plant plant;
    bool saved;  // else the save fails with ELOOP's text
  };
  const Case cases[] = {
      {"nothing", [](const test_files::TempDir&, const std::string&) {}, true},
      {"a stale temporary file",
       [](const test_files::TempDir& temp, const std::string&) {
         temp.write(".vorkel-cache.json.tmp", std::string(100, 'x'));
       },
       true},
      {"a hard link",
       [](const test_files::TempDir& temp, const std::string& temporary) {
         ASSERT_EQ(::link((temp / "target").c_str(), temporary.c_str()), 0);
       },
       true},
      {"a symbolic link",
       [](const test_files::TempDir& temp, const std::string&) {
         temp.symlink(temp / "target", ".vorkel-cache.json.tmp");
       },
       false},
      {"a dangling symbolic link",
       [](const test_files::TempDir& temp, const std::string&) {
         temp.symlink(temp / "absent", ".vorkel-cache.json.tmp");
       },
       false},
  };
  for (const Case& c : cases) {
    test_files::TempDir temp;
    temp.write("target", "keep");
    temp.write(".vorkel-cache.json", "old");
    ResultCache cache = load_cache(temp.path());
    c.plant(temp, cache.cache_file + ".tmp");
    Status status = save_cache(cache);
    if (c.saved) {
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.error();
      EXPECT_EQ(test_files::contents(cache.cache_file),
                "{\n  \"version\": 3,\n  \"files\": {}\n}")
          << c.name;
      EXPECT_FALSE(fs::exists(fs::symlink_status(cache.cache_file + ".tmp"))) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error(), "could not write " + cache.cache_file +
                                    ".tmp: Too many levels of symbolic links (os error 40)")
          << c.name;
      EXPECT_EQ(test_files::contents(cache.cache_file), "old") << c.name;
      EXPECT_TRUE(fs::is_symlink(cache.cache_file + ".tmp")) << c.name;
    }
    EXPECT_EQ(test_files::contents(temp / "target"), "keep") << c.name;
    EXPECT_FALSE(fs::exists(temp / "absent")) << c.name;
  }
}

// Two files that map to one key: nothing is looked up, stored or confirmed under it, so the
// prune takes this request's results off it.
TEST_F(ResultCacheTest, SharedKeysAreNeitherReadNorWrittenAndArePruned) {
  // What an earlier run left under the keys.
  const std::vector<Finding> stored = {finding("src/back/slash.py", 1, "f()")};
  ResultCache earlier = load_cache(dir_);
  store_results(earlier, "back/slash.py", "h", "find|q", stored);
  store_results(earlier, "back/slash.py", "h", "check|r", {});
  store_results(earlier, "a.py", "h", "find|q", stored);
  ASSERT_TRUE(save_cache(earlier).ok());

  ResultCache cache = load_cache(dir_);
  const std::string src = dir_ + "/";
  mark_shared_keys(cache, {src + "a.py", src + "back/slash.py", src + "back\\slash.py",
                           src + "\xfe.py", src + "\xff.py", src + "\xef\xbf\xbd\xef\xbf\xbd.py",
                           src + "odd\\.py"});
  EXPECT_EQ(cache.shared_keys,
            (std::set<std::string, std::less<>>{"back/slash.py", "\xef\xbf\xbd.py"}));

  EXPECT_EQ(lookup_results(cache, "back/slash.py", "h", "find|q"), std::nullopt);
  EXPECT_EQ(lookup_results(cache, "a.py", "h", "find|q"), stored);

  store_results(cache, "back/slash.py", "other hash", "find|q", {});
  store_results(cache, "\xef\xbf\xbd.py", "h", "find|q", {});
  EXPECT_EQ(cache.data.files.at("back/slash.py").hash, "h");
  EXPECT_EQ(cache.data.files.count("\xef\xbf\xbd.py"), 0u);

  confirm_results(cache, "a.py", "find|q");
  confirm_results(cache, "back/slash.py", "find|q");
  prune_cache(cache, "find|q");
  EXPECT_EQ(results_keys(cache, "back/slash.py"), std::vector<std::string>{"check|r"});
  EXPECT_EQ(results_keys(cache, "a.py"), std::vector<std::string>{"find|q"});
  confirm_results(cache, "back/slash.py", "check|r");
  prune_cache(cache, "check|r");
  EXPECT_EQ(cache.data.files.count("back/slash.py"), 0u);

  // Keys are relative to the root, so a backslash in the root itself shares nothing.
  ResultCache odd_root;
  odd_root.root = "we\\ird";
  mark_shared_keys(odd_root, {"we\\ird/a.py", "we\\ird/b.py", "we\\ird/sub/a.py"});
  EXPECT_TRUE(odd_root.shared_keys.empty());
}

}  // namespace
}  // namespace vorkel
