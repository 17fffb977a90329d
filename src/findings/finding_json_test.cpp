/*
 * Checks the JSON record of one finding through compact and pretty text. Keys follow append order,
 * and unset optional fields are left out rather than written as null. The byte range and captures
 * never appear in the output.
 */
#include "findings/finding_json.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

Finding sample() {
  Finding f;
  // The non-ASCII path and the text with quotes and a backslash make the expected strings show
  // which bytes are escaped and which pass through as they are.
  f.path = "pkg/m\xc3\xa9.py";
  f.line = 12;
  f.column = 5;
  f.text = "print(\"a\\tb\")";
  // Byte range and captures are set so that every expected text also checks that they are left
  // out.
  f.start_byte = 40;
  f.end_byte = 53;
  f.captures = {{"x", "y"}};
  return f;
}

TEST(FindingJson, WritesKeysInDeclarationOrderWithoutNulls) {
  Finding f = sample();
  EXPECT_EQ(*json_text(finding_to_json(f), JsonLayout::Compact),
            R"j({"path":"pkg/mé.py","line":12,"column":5,"text":"print(\"a\\tb\")"})j");
  f.rule_id = "no-print";
  EXPECT_EQ(*json_text(finding_to_json(f), JsonLayout::Compact),
            R"j({"path":"pkg/mé.py","line":12,"column":5,"text":"print(\"a\\tb\")","rule_id":"no-print"})j");
  f.message = "avoid print";
  f.severity = "error";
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

}  // namespace
}  // namespace vorkel
