/*
 * Checks that json_text writes both layouts as the header describes, and that JsonWriter and
 * append_json_string produce the same bytes that json_text gives for the same value. The json_text
 * cases cover empty and nested containers, string escaping, the byte-wise key order of the generic
 * value, and invalid UTF-8 returned as a failure rather than thrown. The writer cases build each
 * value twice, once through writer calls and once as a tree, and compare the texts in both
 * layouts. The string case compares success, text and error words across every text of up to two
 * bytes.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // The largest uint64_t must come out as its exact digits in both layouts, not rounded through a
  // floating-point number.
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
    // A lone string comes out the same in both layouts, because the pretty layout adds white space
    // only inside containers.
    EXPECT_EQ(compact(JsonRecord(c.text)), c.expected) << c.expected;
    EXPECT_EQ(pretty(JsonRecord(c.text)), c.expected) << c.expected;
  }
}

TEST(JsonText, ObjectsOfTheGenericValueKeepByteOrder) {
  JsonValue value = JsonValue::object();
  value["b"] = 1u;
  // Byte order puts "B" (0x42) before "a" (0x61) and "b", and the two-byte key starting 0xC3 after
  // all of them.
  value["\xc3\xa9"] = 2u;  // a byte above every ASCII letter
  value["B"] = 3u;
  value["a"] = JsonValue::array();
  EXPECT_EQ(*json_text(value, JsonLayout::Compact), "{\"B\":3,\"a\":[],\"b\":1,\"\xc3\xa9\":2}");
}

TEST(JsonText, InvalidUtf8IsAFailureNotAnException) {
  Result<std::string> text = json_text(JsonRecord("bad \xff byte"), JsonLayout::Compact);
  ASSERT_FALSE(text.ok());
  // The index counts bytes from the start of the string: "bad " is 4 bytes, so the 0xFF byte is at
  // index 4.
  EXPECT_EQ(text.error(), "invalid UTF-8 byte at index 4: 0xFF");
}

// The streaming writer against json_text: the same calls that build a tree write it piece by
// piece, byte for byte as json_text writes the tree, in both layouts.
TEST(JsonWriter, WritesWhatJsonTextWrites) {
  using Build = void (*)(JsonWriter&, JsonRecord&);
  const Build cases[] = {
      [](JsonWriter& w, JsonRecord& tree) {
        w.begin_object();
        w.end_object();
        tree = JsonRecord::object();
      },
      [](JsonWriter& w, JsonRecord& tree) {
        w.begin_array();
        w.end_array();
        tree = JsonRecord::array();
      },
      [](JsonWriter& w, JsonRecord& tree) {
        w.begin_object();
        ASSERT_TRUE(w.key("version").ok());
        w.number(3);
        // The escaped forms take text already in quotes, so the quotes are part of the argument.
        w.escaped_key("\"files\"");
        w.begin_object();
        ASSERT_TRUE(w.key("a \"b\".py").ok());
        w.begin_object();
        ASSERT_TRUE(w.key("empty").ok());
        w.begin_array();
        w.end_array();
        ASSERT_TRUE(w.key("list").ok());
        w.begin_array();
        w.begin_object();
        ASSERT_TRUE(w.key("text").ok());
        ASSERT_TRUE(w.string("caf\u00e9\t\x01").ok());
        w.escaped_key("\"n\"");
        w.number(18446744073709551615ull);
        w.end_object();
        w.begin_array();
        w.end_array();
        w.begin_object();
        w.end_object();
        // The writer copies these bytes unchanged; the tree holds the unescaped text, and
        // json_text escapes it to the same bytes.
        w.escaped_string("\"already\\n escaped\"");
        w.number(0);
        w.end_array();
        w.end_object();
        w.end_object();
        w.end_object();

        JsonRecord item = JsonRecord::object();
        append_member(item, "text", "caf\u00e9\t\x01");
        append_member(item, "n", 18446744073709551615ull);
        JsonRecord list = JsonRecord::array(
            {item, JsonRecord::array(), JsonRecord::object(), "already\n escaped", 0u});
        JsonRecord file = JsonRecord::object();
        append_member(file, "empty", JsonRecord::array());
        append_member(file, "list", list);
        JsonRecord files = JsonRecord::object();
        append_member(files, "a \"b\".py", file);
        tree = JsonRecord::object();
        append_member(tree, "version", 3u);
        append_member(tree, "files", files);
      },
  };
  // Each case runs once per layout with a fresh `out` and a fresh writer, because a writer keeps
  // the nesting state of a single value.
  for (const Build& build : cases) {
    for (JsonLayout layout : {JsonLayout::Pretty, JsonLayout::Compact}) {
      std::string out;
      JsonWriter writer(out, layout);
      JsonRecord tree;
      build(writer, tree);
      EXPECT_EQ(out, *json_text(tree, layout));
    }
  }
}

// Every string json_text writes, append_json_string writes alike; every string it refuses,
// append_json_string refuses with the same words: all texts of one and two bytes, and texts
// of three and four bytes made of the bytes at every boundary of UTF-8.
TEST(JsonWriter, StringsAsJsonTextWritesThem) {
  const char edges[] = {'\x00', '\x08', '\x1f', '\x22', '\x41', '\x5c', '\x7f', '\x80',
                        '\x8f', '\x90', '\x9f', '\xa0', '\xbf', '\xc0', '\xc1', '\xc2',
                        '\xdf', '\xe0', '\xed', '\xef', '\xf0', '\xf4', '\xf5', '\xff'};
  std::vector<std::string> texts = {"", "plain ascii", "caf\u00e9 \U0001F600 / \x7f"};
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    // Together these give 256 one-byte texts and 65536 two-byte texts.
    for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  for (char a : edges)
    for (char b : edges)
      for (char c : edges) {
        texts.push_back({a, b, c});
        // Only these two first bytes get a fourth byte. That gives 24³ = 13824 three-byte texts
        // plus 2 × 13824 four-byte texts.
        if (a == '\xf0' || a == '\xf4')
          for (char d : edges) texts.push_back({a, b, c, d});
      }
  for (const std::string& text : texts) {
    // Behind a valid prefix, so that an index counts from the text's start.
    for (const std::string& prefix : {std::string(), std::string("x\xc3\xa9")}) {
      std::string whole = prefix + text;
      Result<std::string> expected = json_text(JsonRecord(whole), JsonLayout::Compact);
      // `out` starts non-empty to show that append_json_string appends rather than replaces, so
      // the expected text is "[" followed by json_text's output.
      std::string out = "[";
      Status written = append_json_string(out, whole);
      // ASSERT stops at the first mismatch, so one fault cannot repeat across the hundred thousand
      // or so texts.
      ASSERT_EQ(written.ok(), expected.ok()) << testing::PrintToString(whole);
      if (expected.ok())
        EXPECT_EQ(out, "[" + *expected) << testing::PrintToString(whole);
      else
        EXPECT_EQ(written.error(), expected.error()) << testing::PrintToString(whole);
    }
  }
}

}  // namespace
}  // namespace vorkel
