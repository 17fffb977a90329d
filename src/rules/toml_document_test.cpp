/*
 * Tests the nesting guard of TomlDocument::parse from outside. Each case goes through parse and
 * also through rule_file_from_str, so the refusal must survive into the rule file's error text.
 * The first test checks that deep key paths fail at the expected byte. The second checks that dots
 * inside strings, comments and values, and paths at exactly the limit, do not trip the guard.
 */
#include "rules/toml_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "rules/config_reader.h"

namespace vorkel {
namespace {

// Joins `keys` one-letter keys with dots, so dotted(3) is "a.a.a", and dotted(k) is always 2k-1
// bytes long.
std::string dotted(size_t keys) {
  std::string path = "a";
  for (size_t i = 1; i < keys; ++i) path += ".a";
  return path;
}

// Where parsing finds the text nested too deep, if it does.
std::optional<size_t> excess_at(const std::string& toml) {
  std::variant<TomlDocument, TomlError> parsed = TomlDocument::parse(toml);
  const TomlError* error = std::get_if<TomlError>(&parsed);
  const std::string too_deep =
      "keys and values nested more than " + std::to_string(kMaxTomlNesting) + " levels deep";
  // Success, or any other error, gives nullopt, so a case that fails for another reason reads as
  // not refused.
  if (!error || error->message != too_deep || !error->span) return std::nullopt;
  return error->span->begin;
}

// Deep key paths would overflow toml++'s recursion; they must come back as one message.
TEST(TomlNesting, RefusesKeyPathsDeeperThanTheLimit) {
  struct Case {
    const char* name;
    std::string toml;
    // 0 skips the offset check. "x = 1\n" is 6 bytes, so paths after it start at 6. 1202 is the 1
    // + 1199 + 2 bytes of the 600-key header line, where a 600-key path pushes the sum past 1000.
    // In "x = [\n[" the scan sees two open brackets at depths 2 and 3 and reports the keys at 7.
    size_t offset;  // where the excess is reported
  } cases[] = {
      {"a header", "[" + dotted(50000) + "]\n", 0},
      {"an array-of-tables header", "x = 1\n[[" + dotted(kMaxTomlNesting + 1) + "]]\n", 6},
      {"a dotted key", "x = 1\n" + dotted(50000) + " = 1\n", 6},
      {"a dotted key under a header", "[" + dotted(600) + "]\n" + dotted(600) + " = 1\n",
       1202},
      {"a header where the scan still counts brackets", "x = [\n[" + dotted(1500) + "]]\n", 7},
      {"dotted keys inside nested inline tables",
       "x = " + [] {
         std::string s;
         // The first brace opens depth 2, and each later level adds its 10 keys plus one. That is
         // 11 per level, so the scan passes 1000 near level 90, well before the 200th.
         for (int i = 0; i < 200; ++i) s += "{" + dotted(10) + " = ";
         return s + "1" + std::string(200, '}');
       }(),
       0},
  };
  for (const Case& c : cases) {
    std::optional<size_t> at = excess_at(c.toml);
    ASSERT_TRUE(at) << c.name;
    if (c.offset != 0) {
      EXPECT_EQ(*at, c.offset) << c.name;
    }
    // The error text must carry the guard's message as a whole line of its own.
    Result<RuleFile> file = rule_file_from_str(c.toml);
    ASSERT_FALSE(file.ok()) << c.name;
    EXPECT_NE(file.error().find("\nkeys and values nested more than 1000 levels deep\n"),
              std::string::npos)
        << c.name;
  }
}

TEST(TomlNesting, DotsInStringsCommentsAndValuesDoNotCount) {
  std::string many_dots(20000, '.');
  std::string deep_line = dotted(5000) + " = 1";
  // An escaped quote keeps the string open over the deep line. Exactly 1000 header keys, and 500 +
  // 499 = 999, sit at the limit, not over it. The 200 brackets nest only about 200 deep. The scan
  // reads 1.5 and the timestamp's fraction as short dotted paths, far under the limit.
  std::string cases[] = {
      "a = \"" + many_dots + "\"\n",
      "a = '" + many_dots + "'\n",
      "# " + deep_line + "\n",
      "a = \"\"\"\n" + deep_line + "\n\"\"\"\n",
      "a = '''\n" + deep_line + "\n'''\n",
      "a = \"\\\"" + deep_line + "\"\n",
      "[" + dotted(kMaxTomlNesting) + "]\n",
      "[" + dotted(500) + "]\n" + dotted(499) + " = 1\n",
      "a = [" + std::string(200, '[') + std::string(200, ']') + "]\nb = 1.5\nc = 1979-05-27T07:32:00.5Z\n",
  };
  for (const std::string& toml : cases) {
    EXPECT_FALSE(excess_at(toml)) << toml.substr(0, 40);
    Result<RuleFile> file = rule_file_from_str(toml);
    EXPECT_TRUE(file.ok()) << toml.substr(0, 40) << (file.ok() ? "" : file.error());
  }
}

}  // namespace
}  // namespace vorkel
