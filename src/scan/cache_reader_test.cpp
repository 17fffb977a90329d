/*
 * Tests decode_cache_data by decoding JSON texts and comparing the result with expected plain
 * values. `contents` flattens a CacheData into nested std::map containers, checking on the way
 * that each file's lists come out in strictly increasing key order. `with_findings` and
 * `read_findings` wrap a finding text into a one-file document and pull its decoded list back out,
 * so finding cases need only the finding itself. The tests cover accepted and rejected findings,
 * both record forms, repeated and unordered keys, number limits, rejected documents and the
 * nesting bound.
 */
#include "scan/cache_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "finding_testing.h"

namespace vorkel {
namespace {

// The decoded contents in plain containers: file key -> (hash, results key -> findings).
using Results = std::map<std::string, std::vector<Finding>>;
using Contents = std::map<std::string, std::pair<std::string, Results>>;

// Each file's lists are read through for_each_list and keyed by their key's text. The order they
// were visited in is kept beside the map, because the map itself would sort them and so hide a
// decoder that left them out of order.
Contents contents(const CacheData& data) {
  Contents out;
  for (const auto& [key, file] : data.files) {
    // Named apart: a lambda cannot capture a structured binding under every compiler.
    std::pair<std::string, Results>& entry = out[key];
    entry.first = file.hash;
    Results& results = entry.second;
    std::vector<std::string> order;
    for_each_list(file, [&](const CachedListView& list) {
      results[data.texts[list.key]] = expand_findings(data.texts, list);
      order.push_back(data.texts[list.key]);
    });
    // The lists are kept in byte order of their keys, each key once.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << key;
    // Together with the is_sorted check above, finding no equal neighbours makes the order
    // strictly increasing. A repeated results key that was kept twice instead of replaced fails
    // here.
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end()) << key;
  }
  return out;
}

// Fields given no value stay absent, which is what a null or missing `rule_id`, `message` or
// `severity` decodes to.
Finding finding(std::string path, uint64_t line, uint64_t column, std::string text,
                std::optional<std::string> rule_id = {}, std::optional<std::string> message = {},
                std::optional<std::string> severity = {}) {
  return finding_testing::make_finding({}, std::move(path), line, column, std::move(text),
                                       std::move(rule_id), std::move(message), std::move(severity));
}

// A document whose one file a.py (hash h) holds `findings` under the results key k.
std::string with_findings(const std::string& findings) {
  // For example, with_findings("") gives a document in which a.py holds an empty list under k, and
  // with_findings(R"({"path":"a.py","line":1,"column":2,"text":"t"})") gives one finding there.
  return R"({"version": 3, "files": {"a.py": {"hash": "h", "results": {"k": [)" + findings +
         "]}}}}";
}

// The findings of a.py under k, or nothing when the text does not decode.
std::optional<std::vector<Finding>> read_findings(const std::string& text) {
  Result<CacheData> data = decode_cache_data(text);
  if (!data.ok()) return std::nullopt;
  // std::map::at throws if a.py or k is missing from the decoded contents, so a decode that drops
  // them errors the test instead of passing it.
  return contents(*data).at("a.py").second.at("k");
}

TEST(CacheReader, FindingForms) {
  struct Case {
    std::string text;
    Finding expected;
  };
  // The cases are a minimal object, members in another order with null read as absent, a repeated
  // unknown member holding nested containers, the array form with nulls in member order, and
  // escapes with a line of UINT64_MAX.
  const Case cases[] = {
      {R"({"path":"a.py","line":1,"column":2,"text":"t"})", finding("a.py", 1, 2, "t")},
      {R"({"text":"t","column":2,"line":1,"path":"a.py","message":null,"rule_id":"r"})",
       finding("a.py", 1, 2, "t", "r")},
      {R"({"path":"a.py","line":1,"column":2,"text":"t","extra":[1,{"k":[]}],"extra":0})",
       finding("a.py", 1, 2, "t")},
      // Keys of the record's own names inside a skipped member are not the record's.
      {R"({"extra":{"path":1,"text":[]},"path":"a.py","line":1,"column":2,"text":"t"})",
       finding("a.py", 1, 2, "t")},
      {R"(["a.py",1,2,"t",null,"m",null])", finding("a.py", 1, 2, "t", {}, "m")},
      {R"(["a.py",1,2,"t","r",null,null])", finding("a.py", 1, 2, "t", "r")},
      {R"({"path":"p\u00e9","line":18446744073709551615,"column":0,)"
       R"("text":"\"\\\/\b\f\n\r\t\u0001\ud83d\ude00","rule_id":"","message":"m","severity":"s"})",
       finding("p\xc3\xa9", UINT64_MAX, 0, "\"\\/\b\f\n\r\t\x01\xf0\x9f\x98\x80", "", "m", "s")},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<Finding>> read = read_findings(with_findings(c.text));
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, std::vector<Finding>{c.expected}) << c.text;
  }
}

// Each text below stands in the place of one finding. The `[]` case is a finding in array form
// with no values, which fails on its length when it closes.
TEST(CacheReader, RejectedFindings) {
  const char* cases[] = {
      R"({"path":"a.py","line":1,"column":2})",                           // text missing
      R"({"line":1,"column":2,"text":"t"})",                              // path missing
      R"({"path":"a.py","line":1,"column":2,"text":"t","path":"b.py"})",  // duplicate
      R"({"path":"a.py","line":1,"column":2,"text":"t","rule_id":"r","rule_id":null})",
      R"({"path":"a.py","line":-1,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1.5,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2e0,"text":"t"})",
      R"({"path":"a.py","line":"1","column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":18446744073709551616,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2,"text":null})",
      R"({"path":7,"line":1,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2,"text":"t","severity":3})",
      R"({"path":"a.py","line":1,"column":2,"text":"t","message":["m"]})",
      R"({"path":"a.py","line":1,"column":2,"text":"t","message":false})",
      R"({"path":{},"line":1,"column":2,"text":"t"})",
      R"(["a.py",1,2,"t",null,null])",
      R"(["a.py",1,2,"t",null,null,null,null])",
      R"(["a.py",1,2,null,null,null,null])",
      R"("a.py")",
      R"(null)",
      R"([])",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(decode_cache_data(with_findings(text)).ok()) << text;
    // The same with a good finding before it.
    std::string after = R"({"path":"a.py","line":1,"column":2,"text":"t"},)" + std::string(text);
    // Decoding it again after a finding that is valid shows that the rejection does not depend on
    // being the first element of the list.
    EXPECT_FALSE(decode_cache_data(with_findings(after)).ok()) << after;
  }
}

TEST(CacheReader, RecordForms) {
  const std::vector<Finding> one = {finding("a.py", 1, 1, "t")};
  const std::string listed = R"([{"path":"a.py","line":1,"column":1,"text":"t"}])";
  struct Case {
    std::string text;
    Contents expected;
  };
  // The cases are both forms of the document and the file, members in any order with white space
  // before and after, unknown members at every level, an empty results object, and the largest
  // 32-bit version.
  const Case cases[] = {
      {R"({"version": 3, "files": {}})", {}},
      {R"([3, {}])", {}},
      {R"( {"files": {"a.py": {"results": {"k": )" + listed +
           R"(}, "hash": "h", "extra": [{}]}}, "comment": null, "version": 3})" + "\r\n\t",
       {{"a.py", {"h", {{"k", one}}}}}},
      {R"([3, {"a.py": ["h", {"k": )" + listed + R"(}]}])", {{"a.py", {"h", {{"k", one}}}}}},
      // Unknown members may repeat and hold anything, also keys named like the record's own.
      {R"({"x": 1, "x": {"version": 2, "files": []}, "version": 3, "files": {"a.py":
           {"hash": "h", "y": {"hash": 1}, "y": [], "results": {"k": []}}}})",
       {{"a.py", {"h", {{"k", {}}}}}}},
      // A file without results is read as it stands (a run prunes it before saving).
      {R"({"version": 3, "files": {"a.py": {"hash": "h", "results": {}}}})",
       {{"a.py", {"h", {}}}}},
      // Other versions decode; loading ignores them.
      {R"({"version": 4294967295, "files": {}})", {}},
  };
  for (const Case& c : cases) {
    Result<CacheData> data = decode_cache_data(c.text);
    ASSERT_TRUE(data.ok()) << c.text << ": " << data.error();
    EXPECT_EQ(contents(*data), c.expected) << c.text;
  }
  // Beyond decoding, the version keeps its full value. 4294967295 is the largest that the
  // `version` check accepts.
  EXPECT_EQ(decode_cache_data(R"({"version": 4294967295, "files": {}})")->version, 4294967295u);
}

// Keys out of byte order are put in order; a repeated key keeps its last value, also when
// the earlier one was already read under another key's list.
TEST(CacheReader, RepeatedAndUnorderedKeys) {
  auto list = [](const std::string& text) {
    return R"([{"path":"a.py","line":1,"column":1,"text":")" + text + R"("}])";
  };
  auto one = [](const std::string& text) {
    return std::vector<Finding>{finding("a.py", 1, 1, text)};
  };
  const std::string text = R"({"version": 3, "files": {
      "b.py": {"hash": "old", "results": {"k": )" + list("old") + R"(}},
      "a.py": {"hash": "h", "results": {"z": )" + list("z") + R"(, "m": )" + list("m1") +
                           R"(, "a": )" + list("a") + R"(, "m": )" + list("m2") + R"(, "z": []}},
      "b.py": {"hash": "new", "results": {"k2": []}}}})";
  Result<CacheData> data = decode_cache_data(text);
  ASSERT_TRUE(data.ok()) << data.error();
  // Traced: a.py's lists close as z, m, a, m, z. Only the first z is appended directly; each later
  // key is not above the last kept key, so put_list places it, the second m replaces m1 and the
  // empty z replaces the first. For b.py, insert_or_assign lets the second entry replace the
  // first.
  Contents expected = {
      {"a.py", {"h", {{"a", one("a")}, {"m", one("m2")}, {"z", {}}}}},
      {"b.py", {"new", {{"k2", {}}}}},
  };
  EXPECT_EQ(contents(*data), expected);
}

TEST(CacheReader, Numbers) {
  struct Case {
    const char* number;
    bool version;  // read as a version (and then ignored unless it is 3)
    bool count;    // read as a line or column
  };
  // Only unsigned integers are accepted: version up to 4294967295, line and column up to
  // UINT64_MAX. -0 arrives as a signed integer, while 1.0, 1e2 and 3E0 arrive as floats, so each
  // is refused even where its value would fit.
  const Case cases[] = {
      {"0", true, true},
      {"3", true, true},
      {"4294967295", true, true},
      {"4294967296", false, true},
      {"18446744073709551615", false, true},
      {"18446744073709551616", false, false},
      {"-1", false, false},
      {"-0", false, false},
      {"1.0", false, false},
      {"1e2", false, false},
      {"3E0", false, false},
      {"1e400", false, false},
  };
  for (const Case& c : cases) {
    std::string version = R"({"version": )" + std::string(c.number) + R"(, "files": {}})";
    EXPECT_EQ(decode_cache_data(version).ok(), c.version) << c.number;
    std::string line = with_findings(R"({"path":"a.py","line":)" + std::string(c.number) +
                                     R"(,"column":1,"text":"t"})");
    EXPECT_EQ(decode_cache_data(line).ok(), c.count) << c.number;
    // Skipped, a number only has to be valid JSON.
    std::string skipped = R"({"version": 3, "files": {}, "x": )" + std::string(c.number) + "}";
    // 1e400 is the one case here that fails even when skipped, which shows that a skipped number
    // still has to be accepted by the parser.
    EXPECT_EQ(decode_cache_data(skipped).ok(), std::string(c.number) != "1e400") << c.number;
  }
}

TEST(CacheReader, RejectedDocuments) {
  const std::string good = R"({"version": 3, "files": {}})";
  // The cases are empty or blank text, anything after the document, a leading byte-order mark,
  // JSON syntax faults, an invalid byte, a lone surrogate or a raw tab in a string, missing or
  // duplicate members, wrong types, and array forms with too few or too many values.
  const std::string cases[] = {
      "",
      "   ",
      good + " x",
      good + "{}",
      good + " // note",
      "\xef\xbb\xbf" + good,
      R"({"version": 3, "files": {})",
      R"({"version": 3, "files": {},})",
      R"({"version": 3, "files": {}, "x": [1, 2,]})",
      R"({"version": 3, "files": {}, "x": "bad )" "\xff" R"( byte"})",
      R"({"version": 3, "files": {}, "x": "\ud800"})",
      R"({"version": 3, "files": {}, "x": "tab	inside"})",
      R"({'version': 3, 'files': {}})",
      R"({"version": 3})",
      R"({"files": {}})",
      R"({"version": 3, "files": {}, "version": 3})",
      R"({"version": 3, "files": {}, "files": {}})",
      R"({"version": "3", "files": {}})",
      R"({"version": null, "files": {}})",
      R"({"version": 3, "files": []})",
      R"({"version": 3, "files": null})",
      R"([3])",
      R"([3, {}, 0])",
      R"([3, []])",
      R"(3)",
      R"("text")",
      R"({"version": 3, "files": {"a.py": {"hash": "h"}}})",
      R"({"version": 3, "files": {"a.py": {"results": {}}}})",
      R"({"version": 3, "files": {"a.py": {"hash": "h", "results": {}, "hash": "h"}}})",
      R"({"version": 3, "files": {"a.py": {"hash": 1, "results": {}}}})",
      R"({"version": 3, "files": {"a.py": {"hash": "h", "results": []}}})",
      R"({"version": 3, "files": {"a.py": {"hash": "h", "results": {"k": {}}}}})",
      R"({"version": 3, "files": {"a.py": {"hash": "h", "results": {"k": null}}}})",
      R"({"version": 3, "files": {"a.py": ["h"]}})",
      R"({"version": 3, "files": {"a.py": ["h", {}, 1]}})",
      R"({"version": 3, "files": {"a.py": "h"}})",
      R"({"version": 3, "files": {"a.py": null}})",
  };
  for (const std::string& text : cases) EXPECT_FALSE(decode_cache_data(text).ok()) << text;
}

// The nesting bound counts every array and object, the skipped ones too.
TEST(CacheReader, NestingIsBounded) {
  // nested(128) opens the document object plus 127 arrays, 128 containers in all. open refuses
  // once 128 frames are already open, so nested(128) decodes and nested(129) fails on its deepest
  // array.
  auto nested = [](size_t depth) {
    // The document itself is one level.
    return R"({"version": 3, "files": {}, "x": )" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  EXPECT_TRUE(decode_cache_data(nested(kMaxCacheDepth)).ok());
  EXPECT_FALSE(decode_cache_data(nested(kMaxCacheDepth + 1)).ok());
  // A million brackets fail at the 129th opening, long before the closing ones are reached.
  EXPECT_FALSE(decode_cache_data(std::string(1000000, '[') + std::string(1000000, ']')).ok());
  // Unclosed braces fail as well, on the bound or on the open object's missing member name.
  EXPECT_FALSE(decode_cache_data(std::string(1000000, '{')).ok());
  // The deepest finding field is at level 6, far inside the bound.
  EXPECT_TRUE(read_findings(with_findings(R"({"path":"a.py","line":1,"column":1,"text":"t","x":)" +
                                          std::string(kMaxCacheDepth - 6, '[') +
                                          std::string(kMaxCacheDepth - 6, ']') + "}")));
  // The finding object is container 6, so a member of 122 arrays reaches exactly 128 containers
  // and decodes, while 123 arrays reach 129 and fail.
  EXPECT_FALSE(read_findings(with_findings(R"({"path":"a.py","line":1,"column":1,"text":"t","x":)" +
                                           std::string(kMaxCacheDepth - 5, '[') +
                                           std::string(kMaxCacheDepth - 5, ']') + "}")));
}

}  // namespace
}  // namespace vorkel
