/*
 * Checks write_report's text, JSON and JSON Lines output byte for byte against one fixed list of
 * four findings. The list mixes present and absent rule id, message and severity, and its texts
 * hold quotes, backslashes, a tab, a carriage return and multi-byte UTF-8. Further tests cover an
 * empty list and the partial output left when one finding cannot be encoded.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "finding_testing.h"

namespace vorkel {
namespace {

// The byte range and captures are never printed.
const finding_testing::Unprinted kUnprinted = {5, 9, {{"name", "value"}}};

// Forwards path, line, column, text and the optional rule id, message and severity, adding the
// shared unprinted fields.
template <typename... Args>
Finding make(Args&&... args) {
  return finding_testing::make_finding(kUnprinted, std::forward<Args>(args)...);
}

// Deliberately not in Finding order: the report keeps the order it is given.
std::vector<Finding> sample() {
  return {
      make("src/b.py", 10, 3, "print(\"a\\\\b\"\t)\r"),
      make("src/a.py", 2, 1, "caf\xc3\xa9()", "no-cafe", "avoid caf\xc3\xa9", "error"),
      make("src/a.py", 1, 7, "x()", "bare-rule"),
      make("src/c/d.py", 4, 12, "f(1)", std::nullopt, "has message", "info"),
  };
}

// Root "src" and the version play no part in these three formats; a failing status marks the test
// but still returns what was written.
std::string report(OutputFormat format, const std::vector<Finding>& findings) {
  std::ostringstream out;
  Status status = write_report(out, format, findings, "src", "0.3.0");
  EXPECT_TRUE(status.ok()) << status.error();
  return out.str();
}

// Only findings with a rule id get the bracketed form, so the last finding prints as plain
// location and text despite its message and severity. The tab and carriage return go out raw.
TEST(WriteReport, Text) {
  EXPECT_EQ(report(OutputFormat::Text, sample()),
            "src/b.py:10:3: print(\"a\\\\b\"\t)\r\n"
            "src/a.py:2:1: [error/no-cafe] avoid caf\xc3\xa9: caf\xc3\xa9()\n"
            "src/a.py:1:7: [warning/bare-rule] rule matched: x()\n"
            "src/c/d.py:4:12: f(1)\n");
}

// JSON escapes the first text's quotes, backslashes, tab and carriage return, keeps multi-byte
// text as raw UTF-8 and omits absent optional fields instead of writing null.
TEST(WriteReport, Json) {
  EXPECT_EQ(report(OutputFormat::Json, sample()),
            "[\n"
            "  {\n"
            "    \"path\": \"src/b.py\",\n"
            "    \"line\": 10,\n"
            "    \"column\": 3,\n"
            "    \"text\": \"print(\\\"a\\\\\\\\b\\\"\\t)\\r\"\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"src/a.py\",\n"
            "    \"line\": 2,\n"
            "    \"column\": 1,\n"
            "    \"text\": \"caf\xc3\xa9()\",\n"
            "    \"rule_id\": \"no-cafe\",\n"
            "    \"message\": \"avoid caf\xc3\xa9\",\n"
            "    \"severity\": \"error\"\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"src/a.py\",\n"
            "    \"line\": 1,\n"
            "    \"column\": 7,\n"
            "    \"text\": \"x()\",\n"
            "    \"rule_id\": \"bare-rule\"\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"src/c/d.py\",\n"
            "    \"line\": 4,\n"
            "    \"column\": 12,\n"
            "    \"text\": \"f(1)\",\n"
            "    \"message\": \"has message\",\n"
            "    \"severity\": \"info\"\n"
            "  }\n"
            "]\n");
}

TEST(WriteReport, JsonLines) {
  EXPECT_EQ(report(OutputFormat::Jsonl, sample()),
            "{\"path\":\"src/b.py\",\"line\":10,\"column\":3,\"text\":\"print(\\\"a\\\\\\\\b\\\"\\t)\\r\"}\n"
            "{\"path\":\"src/a.py\",\"line\":2,\"column\":1,\"text\":\"caf\xc3\xa9()\","
            "\"rule_id\":\"no-cafe\",\"message\":\"avoid caf\xc3\xa9\",\"severity\":\"error\"}\n"
            "{\"path\":\"src/a.py\",\"line\":1,\"column\":7,\"text\":\"x()\",\"rule_id\":\"bare-rule\"}\n"
            "{\"path\":\"src/c/d.py\",\"line\":4,\"column\":12,\"text\":\"f(1)\","
            "\"message\":\"has message\",\"severity\":\"info\"}\n");
}

// Only JSON writes something for no findings: an empty array and its line feed.
TEST(WriteReport, EmptyList) {
  EXPECT_EQ(report(OutputFormat::Text, {}), "");
  EXPECT_EQ(report(OutputFormat::Jsonl, {}), "");
  EXPECT_EQ(report(OutputFormat::Json, {}), "[]\n");
}

// The second text ends in a byte that never occurs in UTF-8. JSON fails before writing, while JSON
// Lines has already written the first finding's line.
TEST(WriteReport, EncodingFailure) {
  std::vector<Finding> findings = {make("a.py", 1, 1, "ok()"), make("a.py", 2, 1, "bad\xff")};
  std::ostringstream json;
  Status status = write_report(json, OutputFormat::Json, findings, ".", "0.3.0");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not encode JSON: invalid UTF-8 byte at index 3: 0xFF");
  EXPECT_EQ(json.str(), "");  // nothing of the document

  std::ostringstream lines;
  status = write_report(lines, OutputFormat::Jsonl, findings, ".", "0.3.0");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not encode JSON: invalid UTF-8 byte at index 3: 0xFF");
  EXPECT_EQ(lines.str(), "{\"path\":\"a.py\",\"line\":1,\"column\":1,\"text\":\"ok()\"}\n");
}

}  // namespace
}  // namespace vorkel
