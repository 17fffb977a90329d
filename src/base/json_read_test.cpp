/*
 * Tests for parse_json_strict and record_fields. They check that duplicate object members are kept
 * in document order, that keys attach to the right object, how numbers are sorted into kinds, that
 * malformed input fails, the depth limit, and how records are read in both object and array form.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

using Kind = JsonNode::Kind;

// The leading and trailing blanks check that white space around the single value is allowed. Both
// "b" members stay, first and last, with "a" between them.
TEST(ParseJsonStrict, KeepsDuplicateMembersInDocumentOrder) {
  Result<JsonNode> node = parse_json_strict(R"( {"b": 1, "a": [true, null], "b": "x"} )");
  ASSERT_TRUE(node.ok()) << node.error();
  ASSERT_EQ(node->kind, Kind::Object);
  ASSERT_EQ(node->members.size(), 3u);
  EXPECT_EQ(node->members[0].first, "b");
  EXPECT_EQ(node->members[0].second.number, 1u);
  EXPECT_EQ(node->members[1].first, "a");
  ASSERT_EQ(node->members[1].second.items.size(), 2u);
  EXPECT_EQ(node->members[1].second.items[0].kind, Kind::Boolean);
  EXPECT_EQ(node->members[1].second.items[1].kind, Kind::Null);
  EXPECT_EQ(node->members[2].first, "b");
  EXPECT_EQ(node->members[2].second.text, "x");
}

// After the nested object and array close, "after" must attach to "outer" and "last" to the top
// object, not to whichever object was opened last.
TEST(ParseJsonStrict, NestedMemberKeysLandInTheRightObject) {
  Result<JsonNode> node = parse_json_strict(R"({"outer": {"inner": [{"k": 1}], "after": 2}, "last": 3})");
  ASSERT_TRUE(node.ok()) << node.error();
  ASSERT_EQ(node->members.size(), 2u);
  EXPECT_EQ(node->members[0].first, "outer");
  const JsonNode& outer = node->members[0].second;
  ASSERT_EQ(outer.members.size(), 2u);
  EXPECT_EQ(outer.members[0].first, "inner");
  EXPECT_EQ(outer.members[0].second.items[0].members[0].first, "k");
  EXPECT_EQ(outer.members[1].first, "after");
  EXPECT_EQ(node->members[1].first, "last");
}

TEST(ParseJsonStrict, NumberKinds) {
  struct Case {
    const char* text;
    Kind kind;
  };
  // These are the boundaries of the kinds. The largest 64-bit unsigned value stays Unsigned and
  // one more becomes Float. "-0" counts as Signed because it has a minus sign, although its value
  // is zero.
  const Case cases[] = {
      {"0", Kind::Unsigned},           {"18446744073709551615", Kind::Unsigned},
      {"18446744073709551616", Kind::Float}, {"-1", Kind::Signed},
      {"-0", Kind::Signed},            {"1.0", Kind::Float},
      {"1e2", Kind::Float},
  };
  for (const Case& c : cases) {
    Result<JsonNode> node = parse_json_strict(c.text);
    ASSERT_TRUE(node.ok()) << c.text;
    EXPECT_EQ(node->kind, c.kind) << c.text;
  }
}

// Each case must fail: empty or blank text, text after the value, an unclosed object, a trailing
// comma, a byte that is not UTF-8, an unpaired surrogate escape, single quotes, a byte-order mark,
// and a comment.
TEST(ParseJsonStrict, RejectsMalformedInput) {
  const std::string cases[] = {
      "",
      "   ",
      "{\"a\": 1} x",
      "{\"a\": 1}{}",
      "{\"a\": 1",
      "[1, 2,]",
      "\"bad \xff byte\"",
      R"("\ud800")",
      "{'a': 1}",
      "\xef\xbb\xbf{}",
      "{} // note",
  };
  for (const std::string& text : cases) EXPECT_FALSE(parse_json_strict(text).ok()) << text;
}

// A million brackets would exhaust the stack if nesting were followed by recursion. The last two
// checks pin the limit exactly: kMaxJsonDepth levels pass and one more fails.
TEST(ParseJsonStrict, DeepNestingFailsInsteadOfCrashing) {
  std::string deep(1000000, '[');
  EXPECT_FALSE(parse_json_strict(deep + std::string(1000000, ']')).ok());
  std::string ok_depth = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_strict(ok_depth).ok());
  std::string too_deep = "[" + ok_depth + "]";
  EXPECT_FALSE(parse_json_strict(too_deep).ok());
}

TEST(RecordFields, ObjectAndArrayForms) {
  const std::string_view names[] = {"first", "second"};
  struct Case {
    const char* text;
    bool ok;
    const char* first;   // expected text of `first`, or null when absent
    const char* second;  // same for `second`
  };
  // Members that are not named, even duplicated ones, are skipped, but a named member given twice
  // fails. The array form must have exactly as many items as there are names.
  const Case cases[] = {
      {R"({"second": "b", "first": "a"})", true, "a", "b"},
      {R"({"first": "a", "other": [1, {"x": 2}]})", true, "a", nullptr},
      {R"({})", true, nullptr, nullptr},
      {R"({"other": 1, "other": 2, "first": "a"})", true, "a", nullptr},
      {R"({"first": "a", "first": "a"})", false, nullptr, nullptr},
      {R"(["a", "b"])", true, "a", "b"},
      {R"(["a"])", false, nullptr, nullptr},
      {R"(["a", "b", "c"])", false, nullptr, nullptr},
      {R"("a")", false, nullptr, nullptr},
      {R"(null)", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Result<JsonNode> node = parse_json_strict(c.text);
    ASSERT_TRUE(node.ok()) << c.text;
    auto fields = record_fields(*node, names, "struct Pair");
    ASSERT_EQ(fields.ok(), c.ok) << c.text;
    // Only the successful cases have fields to compare. For failures the expected texts are null
    // and are not read.
    if (!c.ok) continue;
    for (size_t i = 0; i < 2; ++i) {
      const char* want = i == 0 ? c.first : c.second;
      if (want == nullptr) {
        EXPECT_EQ((*fields)[i], nullptr) << c.text;
      } else {
        ASSERT_NE((*fields)[i], nullptr) << c.text;
        EXPECT_EQ((*fields)[i]->text, want) << c.text;
      }
    }
  }
}

}  // namespace
}  // namespace vorkel
