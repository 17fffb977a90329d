/*
 * Table-driven tests of the value checks: each count case gives a raw string and either its number
 * or the exact message, and the format tests check exact, case-sensitive names and that the list
 * round-trips through parsing.
 */
#include "cli/value_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vorkel {
namespace {

// Each case: the raw value, and either the number or the exact message.
struct CountCase {
  // The raw option value, also used as the trace label.
  std::string text;
  // Expected number, checked only when `error` is empty.
  uint64_t value;
  // Empty means the parse must succeed; otherwise the exact message expected.
  std::string error;
};

// Takes the array by reference so N comes from the table and the loop covers every case.
template <size_t N>
void expect_counts(Result<uint64_t> (*parse)(std::string_view), const CountCase (&cases)[N]) {
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.text);
    Result<uint64_t> result = parse(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(*result, c.value);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(ValueChecks, NumWorkersIsAPositiveDecimal) {
  const std::string bad = "num-workers must be a positive integer";
  // A leading "+" and leading zeros are accepted; a sign on its own, spaces, a minus, a decimal
  // point or an exponent are not, and neither is 2^64 or zero.
  const CountCase cases[] = {
      {"4", 4, ""},
      {"+4", 4, ""},
      {"004", 4, ""},
      {"1", 1, ""},
      {"18446744073709551615", UINT64_MAX, ""},
      {"0", 0, bad},
      {"000", 0, bad},
      {"-1", 0, bad},
      {"1.5", 0, bad},
      {"", 0, bad},
      {"+", 0, bad},
      {"++4", 0, bad},
      {" 4", 0, bad},
      {"4 ", 0, bad},
      {"1e3", 0, bad},
      {"18446744073709551616", 0, bad},
      {"99999999999999999999", 0, bad},
  };
  expect_counts(parse_num_workers, cases);
}

TEST(ValueChecks, MaxMatchesGivesTheStandardReadingMessages) {
  // Zero is allowed here; each failure kind has its own message, and a non-ASCII digit counts as a
  // bad digit.
  const CountCase cases[] = {
      {"0", 0, ""},
      {"+7", 7, ""},
      {"0012", 12, ""},
      {"18446744073709551615", UINT64_MAX, ""},
      {"", 0, "cannot parse integer from empty string"},
      {"-1", 0, "invalid digit found in string"},
      {"-", 0, "invalid digit found in string"},
      {"+", 0, "invalid digit found in string"},
      {"+-1", 0, "invalid digit found in string"},
      {"1_000", 0, "invalid digit found in string"},
      {"\xd9\xa3", 0, "invalid digit found in string"},  // ARABIC-INDIC DIGIT THREE
      {"18446744073709551616", 0, "number too large to fit in target type"},
      {"184467440737095516150", 0, "number too large to fit in target type"},
  };
  expect_counts(parse_max_matches, cases);
}

// Only the key is checked: it must be an identifier, with non-ASCII bytes and surrounding spaces
// refused, while the value is kept byte for byte.
TEST(ValueChecks, VarSplitsAtTheFirstEqualsSign) {
  struct Case {
    std::string text, key, value, error;
  } cases[] = {
      {"name=requests", "name", "requests", ""},
      {"a=b=c", "a", "b=c", ""},
      {"a=", "a", "", ""},
      {"_x1= spaced ", "_x1", " spaced ", ""},
      {"novalue", "", "", "variables must use KEY=VALUE"},
      {"", "", "", "variables must use KEY=VALUE"},
      {"=value", "", "", "invalid variable name ``"},
      {"1a=b", "", "", "invalid variable name `1a`"},
      {" a=b", "", "", "invalid variable name ` a`"},
      {"a-b=c", "", "", "invalid variable name `a-b`"},
      {"caf\xc3\xa9=x", "", "", "invalid variable name `caf\xc3\xa9`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = parse_var_option(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result->first, c.key);
      EXPECT_EQ(result->second, c.value);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(ValueChecks, FormatNamesAreExactAndCaseSensitive) {
  EXPECT_EQ(parse_output_format("text"), OutputFormat::Text);
  EXPECT_EQ(parse_output_format("json"), OutputFormat::Json);
  EXPECT_EQ(parse_output_format("jsonl"), OutputFormat::Jsonl);
  EXPECT_EQ(parse_output_format("sarif"), OutputFormat::Sarif);
  // A trailing non-ASCII byte, a short prefix or a change of case names no format.
  for (std::string refused : {"JSON", "Json", "js", "jsonl ", "", "txt", "json\xff"})
    EXPECT_FALSE(parse_output_format(refused)) << refused;

  EXPECT_EQ(output_format_names(), (std::vector<std::string>{"text", "json", "jsonl", "sarif"}));
  // Each listed name gives its own format.
  std::vector<std::optional<OutputFormat>> listed;
  // Parsing each listed name back must give the formats in the same order as the list.
  for (const std::string& name : output_format_names()) listed.push_back(parse_output_format(name));
  EXPECT_EQ(listed, (std::vector<std::optional<OutputFormat>>{
                        OutputFormat::Text, OutputFormat::Json, OutputFormat::Jsonl,
                        OutputFormat::Sarif}));
}

}  // namespace
}  // namespace vorkel
