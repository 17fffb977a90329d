/*
 * Tests the JSON form of a finding: exact compact and pretty output, a round trip through the
 * strict parser, and tables of inputs that must be accepted or must fail.
 */
#include "scan/finding_json.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

// The byte range and captures are set to non-default values so the round trip can show they are
// dropped; the path holds a two-byte UTF-8 character and the text holds a quote and a backslash to
// exercise escaping.
Finding sample() {
  Finding f;
  f.path = "pkg/m\xc3\xa9.py";
  f.line = 12;
  f.column = 5;
  f.text = "print(\"a\\tb\")";
  f.start_byte = 40;
  f.end_byte = 53;
  f.captures = {{"x", "y"}};
  return f;
}

// The text goes through parse_json_strict first, so a failure in a case can come from the parser
// as well as from finding_from_json.
Result<Finding> read(const std::string& text) {
  Result<JsonNode> node = parse_json_strict(text);
  if (!node.ok()) return std::move(node).take_error();
  return finding_from_json(*node);
}

TEST(FindingJson, WritesKeysInDeclarationOrderWithoutNulls) {
  Finding f = sample();
  // The unset optionals are absent, not null, and é is written as raw UTF-8 bytes rather than as
  // an escape.
  EXPECT_EQ(*json_text(finding_to_json(f), JsonLayout::Compact),
            R"j({"path":"pkg/mé.py","line":12,"column":5,"text":"print(\"a\\tb\")"})j");
  f.rule_id = "no-print";
  EXPECT_EQ(*json_text(finding_to_json(f), JsonLayout::Compact),
            R"j({"path":"pkg/mé.py","line":12,"column":5,"text":"print(\"a\\tb\")","rule_id":"no-print"})j");
  f.message = "avoid print";
  f.severity = "error";
  // Pretty layout uses a two-space indent, ": " after each key and no newline after the closing
  // brace.
  EXPECT_EQ(*json_text(finding_to_json(f), JsonLayout::Pretty),
            "{\n"
            "  \"path\": \"pkg/m\xc3\xa9.py\",\n"
            "  \"line\": 12,\n"
            "  \"column\": 5,\n"
            "  \"text\": \"print(\\\"a\\\\tb\\\")\",\n"
            "  \"rule_id\": \"no-print\",\n"
            "  \"message\": \"avoid print\",\n"
            "  \"severity\": \"error\"\n"
            "}");
}

TEST(FindingJson, RoundTripDropsTheInMemoryFields) {
  Finding f = sample();
  f.severity = "warning";
  Result<Finding> back = read(*json_text(finding_to_json(f), JsonLayout::Pretty));
  ASSERT_TRUE(back.ok()) << back.error();
  // Exactly the three fields that are never written are reset; every other field must survive the
  // round trip unchanged.
  Finding expected = f;
  expected.start_byte = 0;
  expected.end_byte = 0;
  expected.captures.clear();
  EXPECT_EQ(*back, expected);
}

TEST(FindingJson, AcceptedForms) {
  struct Case {
    const char* text;
    std::optional<std::string> rule_id;
    std::optional<std::string> message;
  };
  // Keys may come in any order, a null optional reads as unset, unknown keys are skipped even when
  // repeated, and the array form is read by position, with nulls for unset optionals.
  const Case cases[] = {
      {R"({"path":"a.py","line":1,"column":2,"text":"t"})", {}, {}},
      {R"({"text":"t","column":2,"line":1,"path":"a.py","message":null,"rule_id":"r"})", "r", {}},
      {R"({"path":"a.py","line":1,"column":2,"text":"t","extra":[1,{"k":[]}],"extra":0})", {}, {}},
      {R"(["a.py",1,2,"t",null,"m",null])", {}, "m"},
      {R"(["a.py",1,2,"t","r",null,null])", "r", {}},
  };
  for (const Case& c : cases) {
    Result<Finding> f = read(c.text);
    ASSERT_TRUE(f.ok()) << c.text << ": " << f.error();
    EXPECT_EQ(f->path, "a.py");
    EXPECT_EQ(f->line, 1u);
    EXPECT_EQ(f->column, 2u);
    EXPECT_EQ(f->text, "t");
    EXPECT_EQ(f->rule_id, c.rule_id) << c.text;
    EXPECT_EQ(f->message, c.message) << c.text;
    EXPECT_EQ(f->severity, std::nullopt) << c.text;
  }
}

TEST(FindingJson, RejectedForms) {
  // The cases cover a missing required key, a duplicate known key (even when the second value is
  // null), negative, fractional and exponent numbers, a number given as a string, a null or
  // wrongly typed required field, a wrongly typed optional, arrays of six and eight values, and a
  // bare string.
  const char* cases[] = {
      R"({"path":"a.py","line":1,"column":2})",                          // text missing
      R"({"line":1,"column":2,"text":"t"})",                             // path missing
      R"({"path":"a.py","line":1,"column":2,"text":"t","path":"b.py"})",  // duplicate
      R"({"path":"a.py","line":1,"column":2,"text":"t","rule_id":"r","rule_id":null})",
      R"({"path":"a.py","line":-1,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1.5,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2e0,"text":"t"})",
      R"({"path":"a.py","line":"1","column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2,"text":null})",
      R"({"path":7,"line":1,"column":2,"text":"t"})",
      R"({"path":"a.py","line":1,"column":2,"text":"t","severity":3})",
      R"({"path":"a.py","line":1,"column":2,"text":"t","message":["m"]})",
      R"(["a.py",1,2,"t",null,null])",
      R"(["a.py",1,2,"t",null,null,null,null])",
      R"("a.py")",
  };
  for (const char* text : cases) EXPECT_FALSE(read(text).ok()) << text;
}

}  // namespace
}  // namespace vorkel
