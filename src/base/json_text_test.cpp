#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

std::string pretty(const JsonRecord& value) { return *json_text(value, JsonLayout::Pretty); }
std::string compact(const JsonRecord& value) { return *json_text(value, JsonLayout::Compact); }

TEST(JsonText, EmptyContainersInBothLayouts) {
  EXPECT_EQ(pretty(JsonRecord::array()), "[]");
  EXPECT_EQ(pretty(JsonRecord::object()), "{}");
  EXPECT_EQ(compact(JsonRecord::array()), "[]");
  EXPECT_EQ(compact(JsonRecord::object()), "{}");
  // Nested empties stay on the member's line.
  JsonRecord outer = JsonRecord::object();
  append_member(outer, "a", JsonRecord::array());
  append_member(outer, "b", JsonRecord::object());
  EXPECT_EQ(pretty(outer), "{\n  \"a\": [],\n  \"b\": {}\n}");
}

TEST(JsonText, PrettyNestingAndCompactForm) {
  JsonRecord inner = JsonRecord::object();
  append_member(inner, "z", 1u);
  append_member(inner, "a", "x");
  JsonRecord outer = JsonRecord::object();
  append_member(outer, "version", 3u);
  append_member(outer, "list", JsonRecord::array({inner, 18446744073709551615ull}));
  EXPECT_EQ(pretty(outer),
            "{\n"
            "  \"version\": 3,\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"z\": 1,\n"
            "      \"a\": \"x\"\n"
            "    },\n"
            "    18446744073709551615\n"
            "  ]\n"
            "}");
  EXPECT_EQ(compact(outer), R"({"version":3,"list":[{"z":1,"a":"x"},18446744073709551615]})");
}

TEST(JsonText, StringEscaping) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"a/b", R"("a/b")"},
      {"\x7f", "\"\x7f\""},
      {"caf\u00e9 \u2028 \U0001F600", "\"caf\u00e9 \u2028 \U0001F600\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact(JsonRecord(c.text)), c.expected) << c.expected;
    EXPECT_EQ(pretty(JsonRecord(c.text)), c.expected) << c.expected;
  }
}

TEST(JsonText, ObjectsOfTheGenericValueKeepByteOrder) {
  JsonValue value = JsonValue::object();
  value["b"] = 1u;
  value["\xc3\xa9"] = 2u;  // a byte above every ASCII letter
  value["B"] = 3u;
  value["a"] = JsonValue::array();
  EXPECT_EQ(*json_text(value, JsonLayout::Compact), "{\"B\":3,\"a\":[],\"b\":1,\"\xc3\xa9\":2}");
}

TEST(JsonText, InvalidUtf8IsAFailureNotAnException) {
  Result<std::string> text = json_text(JsonRecord("bad \xff byte"), JsonLayout::Compact);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "invalid UTF-8 byte at index 4: 0xFF");
}

}  // namespace
}  // namespace vorkel
