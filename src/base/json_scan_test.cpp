/*
 * Tests scan_json against nlohmann's strict SAX parser as the reference. Both parsers record their
 * events as the same strings, and a text passes when both refuse it or both accept it with equal
 * event lists. The reference comparison runs over hand-picked edge cases and over random joins of
 * JSON pieces. Fixed checks cover the event order, the byte-order mark and trailing NUL that only
 * nlohmann accepts, and stopping on a handler's false.
 */
#include "base/json_scan.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vorkel {
namespace {

using namespace std::string_literals;

// The events as one line each: what they are and what they carry.
class Recorder : public JsonEvents {
 public:
  // Each event becomes one string, in the order the scanner reports them.
  std::vector<std::string> events;

  bool null() override { return add("null"); }
  bool boolean(bool value) override { return add(value ? "true" : "false"); }
  // Only Unsigned carries its value. Every other number is just "number", which matches what the
  // reference records for signed and floating numbers.
  bool number(JsonNumber kind, uint64_t value) override {
    return add(kind == JsonNumber::Unsigned ? "unsigned " + std::to_string(value) : "number");
  }
  bool string(std::string_view text) override { return add("string " + std::string(text)); }
  bool key(std::string_view name) override { return add("key " + std::string(name)); }
  bool begin_object() override { return add("{"); }
  bool end_object() override { return add("}"); }
  bool begin_array() override { return add("["); }
  bool end_array() override { return add("]"); }

 private:
  bool add(std::string event) {
    events.push_back(std::move(event));
    return true;
  }
};

// The same lines from nlohmann's own parser, the reference for what is JSON.
class NlohmannRecorder : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> events;

  bool null() override { return add("null"); }
  bool boolean(bool value) override { return add(value ? "true" : "false"); }
  // Signed and floating numbers both map to "number" because the scanner reports both as Other
  // without a value.
  bool number_integer(number_integer_t) override { return add("number"); }
  bool number_unsigned(number_unsigned_t value) override {
    return add("unsigned " + std::to_string(value));
  }
  bool number_float(number_float_t, const string_t&) override { return add("number"); }
  bool string(string_t& text) override { return add("string " + text); }
  bool binary(binary_t&) override { return add("binary"); }
  bool start_object(std::size_t) override { return add("{"); }
  bool key(string_t& name) override { return add("key " + name); }
  bool end_object() override { return add("}"); }
  bool start_array(std::size_t) override { return add("["); }
  bool end_array() override { return add("]"); }
  // Returning false makes sax_parse return false, which the comparison reads as a refusal.
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
    return false;
  }

 private:
  bool add(std::string event) {
    events.push_back(std::move(event));
    return true;
  }
};

// Whether both read `text` alike: both refuse it, or both accept it with the same events.
void expect_read_as_nlohmann_reads(const std::string& text) {
  Recorder ours;
  bool accepted = scan_json(text, ours).ok();
  NlohmannRecorder reference;
  // With strict set, the reference must consume the whole input, just as scan_json refuses text
  // after the value.
  bool expected = nlohmann::json::sax_parse(text, &reference, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
  // This is fatal, but it only returns from this helper, so callers in a loop check
  // HasFatalFailure themselves.
  ASSERT_EQ(accepted, expected) << testing::PrintToString(text);
  if (accepted) {
    EXPECT_EQ(ours.events, reference.events) << testing::PrintToString(text);
  }
}

TEST(ScanJson, EventsInTextOrder) {
  Recorder recorder;
  ASSERT_TRUE(scan_json(R"( {"a": [1, -2, 3.5, "x\u00e9\n", true, false, null, {}, []],
                             "b\"": {"c": "\ud83d\ude00"}} )",
                        recorder)
                  .ok());
  const std::vector<std::string> expected = {
      "{",      "key a",           "[",     "unsigned 1", "number", "number",
      "string x\xc3\xa9\n", "true", "false", "null",      "{",      "}",
      "[",      "]",               "]",     "key b\"",    "{",      "key c",
      "string \xf0\x9f\x98\x80",   "}",     "}",
  };
  EXPECT_EQ(recorder.events, expected);
}

TEST(ScanJson, AcceptsWhatNlohmannAccepts) {
  const std::string cases[] = {
      // numbers
      "0", "-0", "01", "-01", "1.", ".5", "1.5", "1e", "1e+", "1e+2", "1E-2", "-", "--1", "+1",
      "1e400", "-1e400", "1e-400", "1.7976931348623157e308", "1.7976931348623159e308",
      std::string(400, '9'), "-" + std::string(400, '9'), "0." + std::string(400, '9'),
      "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "0x10", "1_000", "Infinity", "NaN", "-Infinity",
      // literals
      "true", "false", "null", "tru", "nul", "True", "truex", "nulll", "[true false]",
      // strings
      R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\a")", R"("\x41")", R"("\u")",
      R"("\u12")", R"("\u12G4")", R"("\u0000")", R"("\u00e9\u00E9")", R"("\ud800")",
      R"("\udc00")", R"("\ud800\u0041")", R"("\ud800\udc00")", R"("\udbff\udfff")",
      R"("\ud800\ud800")", R"("\ud800\")", R"("\ud800x")", "\"unterminated", "\"\\",
      "\"tab\there\"", "\"nul\0byte\""s, "\"del\x7f\"", "\"caf\xc3\xa9\"", "\"\xc3\"",
      "\"\xc0\x80\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
      "\"\xf0\x9f\x98\x80\"", "\"\xf5\x80\x80\x80\"", "\"\x80\"", "\"\xe2\x82\"", "\"\xff\"",
      "\"\xc3\\n\"", "'single'",
      // structure
      "", " ", "[]", "{}", "[1,]", "[,1]", "{,}", R"({"a" 1})", R"({"a":})", "[1 2]",
      R"({"a":1,})", "{1:2}", R"({"a":1 "b":2})", "[]]", "[[]", "]", "}", R"("a" "b")", "1 2",
      " \t\r\n[ 1 , { \"a\" : [ ] } ] \n", "[1]\f", "\f[1]", "[1]\v", "\0"s, "[1,\0]"s,
      "[1] // c", "/* c */ [1]", "[\"\xc3\xa9\", \xc3\xa9]", "{\"a\":1}{}",
      std::string(200, '[') + std::string(200, ']'), std::string(200, '[') + std::string(199, ']'),
  };
  for (const std::string& text : cases) expect_read_as_nlohmann_reads(text);
}

// Texts put together from pieces of JSON, most of them not JSON.
TEST(ScanJson, AcceptsWhatNlohmannAcceptsOverManyJoinedPieces) {
  // Pieces such as a lone quote, a backslash, a control byte, or half a UTF-8 character make most
  // joined texts invalid, which tests the error paths.
  const std::string pieces[] = {
      "{", "}", "[", "]", ",", ":", " ", "\n", "\"a\"", "\"\\u00e9\"", "\"\\ud83d\\ude00\"",
      "\"\\ud800\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\\\"\"", "\"", "\\", "0", "-1", "2.5e-3",
      "1e999", "18446744073709551616", "true", "null", "fals", "x", "\t", "\x01",
  };
  // The fixed seed makes every run try the same 40000 texts, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    for (unsigned n = random() % 9 + 1; n > 0; --n) text += pieces[random() % std::size(pieces)];
    expect_read_as_nlohmann_reads(text);
    // Stops after the first acceptance mismatch instead of reporting thousands of failures.
    if (HasFatalFailure()) return;
  }
}

// Where nlohmann reads more: it skips a byte-order mark, and takes a NUL byte after the
// value for the end of the text, whatever follows. Both are text outside the value.
TEST(ScanJson, RefusesAByteOrderMarkAndANulAfterTheValue) {
  // These texts cover a mark before the value, a NUL right after it, and a NUL followed by more
  // bytes.
  for (const std::string& text : {"\xef\xbb\xbf[]"s, "[1]\0"s, "[1] \0 garbage"s}) {
    EXPECT_TRUE(nlohmann::json::accept(text)) << testing::PrintToString(text);
    Recorder recorder;
    EXPECT_FALSE(scan_json(text, recorder).ok()) << testing::PrintToString(text);
  }
}

// A handler's false ends the reading there.
TEST(ScanJson, StopsWhereAnEventSaysSo) {
  class StopAtSecondKey : public Recorder {
   public:
    // The counter is raised before the check, so the first key passes and the second returns false
    // without being recorded.
    bool key(std::string_view name) override { return ++keys < 2 && Recorder::key(name); }
    int keys = 0;
  };
  StopAtSecondKey recorder;
  Status status = scan_json(R"({"a": 1, "b": 2, "c": 3})", recorder);
  ASSERT_FALSE(status.ok());
  // Byte 12 is the colon after "b": the key's closing quote is at 11, and p_ is just past it when
  // key() refuses.
  EXPECT_EQ(status.error(), "stopped at byte 12");
  // The scan ends at the refused key, so "2", "c", and the closing brace are never reported.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"{", "key a", "unsigned 1"}));
}

}  // namespace
}  // namespace vorkel
