/*
 * Tests parse_value and parse_decimal_number. Each parsed predicate is rendered through describe,
 * and each failure as "error: " plus its message, so every table row is checked by one string
 * comparison. The cases cover literal forms, numeric comparisons and their refusals, variable
 * expansion and its failures, a long reference chain, and regex compilation and messages.
 */
#include "query/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "query/query_debug.h"

namespace vorkel {
namespace {

// Variables default to an empty map, so a bare `$name` becomes a capture.
std::string value(std::string_view text, const StringMap& variables = {}) {
  Result<ValuePredicate> predicate = parse_value(text, variables);
  if (!predicate.ok()) return "error: " + predicate.error();
  return describe(*predicate);
}

struct ValueCase {
  std::string_view text;
  // The expected describe text, or "error: " followed by the expected message.
  std::string_view parsed;
};

TEST(ParseValue, LiteralForms) {
  const ValueCase cases[] = {
      {"*", "Any"},
      {"**", R"(Exact("**"))"},
      {"a*", R"(Exact("a*"))"},
      {" *", R"(Exact(" *"))"},
      {"", R"(Exact(""))"},
      {"exact:", R"(Exact(""))"},
      {"exact:*", R"(Exact("*"))"},
      {"exact:exact:x", R"(Exact("exact:x"))"},
      {"EXACT:x", R"(Exact("EXACT:x"))"},
      {"contains:sec", R"(Contains("sec"))"},
      {"contains:", R"(Contains(""))"},
      {"starts_with:get_", R"(StartsWith("get_"))"},
      {"ends_with:.py", R"(EndsWith(".py"))"},
      {"a:b'c\"\\$", R"(Exact("a:b'c\"\\$"))"},
      {"x$y", R"(Exact("x$y"))"},
      {"regex:^get_", R"(Regex("^get_"))"},
      {"regex:", R"(Regex(""))"},
  };
  // Streaming the input text names the failing row.
  for (const ValueCase& c : cases) EXPECT_EQ(value(c.text), c.parsed) << c.text;
}

TEST(ParseValue, Comparisons) {
  // Among these cases, ">0.0001e309" stays in range because from_chars sees 1e305, although the
  // exponent alone would overflow. ">>5" fails because the operand after `>` is ">5".
  const ValueCase cases[] = {
      {">5", "Gt(5)"},
      {">=1_000", "Ge(1000)"},
      {"<-2.5e3", "Lt(-2500)"},
      {"<=inf", "Le(inf)"},
      {"<=+5", "Le(5)"},
      {">5.", "Gt(5)"},
      {">.5", "Gt(0.5)"},
      {">1E+2", "Gt(100)"},
      {">1e-2", "Gt(0.01)"},
      {">-INFINITY", "Gt(-inf)"},
      {">Inf", "Gt(inf)"},
      {">_1_", "Gt(1)"},
      {">00012", "Gt(12)"},
      // Beyond the double range the nearest value is taken.
      {">1e999", "Gt(inf)"},
      {">-1e999", "Gt(-inf)"},
      {">1e-999", "Gt(0)"},
      {">0.000e999999999999999999", "Gt(0)"},
      {">123456789e-400", "Gt(0)"},
      {">0.0001e309", "Gt(1e+305)"},
      // `>=` wins over `>`: `>=5` is no `>` of `=5`.
      {">=5", "Ge(5)"},
      {"<=5", "Le(5)"},
      {"<5", "Lt(5)"},
      {">", "error: `` is not a valid number"},
      {">=", "error: `` is not a valid number"},
      {">_", "error: `_` is not a valid number"},
      {">=+", "error: `+` is not a valid number"},
      {">.", "error: `.` is not a valid number"},
      {">1e", "error: `1e` is not a valid number"},
      {">1e+", "error: `1e+` is not a valid number"},
      {">e5", "error: `e5` is not a valid number"},
      {"> 5", "error: ` 5` is not a valid number"},
      {">5 ", "error: `5 ` is not a valid number"},
      {">0x10", "error: `0x10` is not a valid number"},
      {">1j", "error: `1j` is not a valid number"},
      {">1,5", "error: `1,5` is not a valid number"},
      {">nan(1)", "error: `nan(1)` is not a valid number"},
      {">infin", "error: `infin` is not a valid number"},
      {">++1", "error: `++1` is not a valid number"},
      {">+-1", "error: `+-1` is not a valid number"},
      {">1.2.3", "error: `1.2.3` is not a valid number"},
      {">>5", "error: `>5` is not a valid number"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(value(c.text), c.parsed) << c.text;
}

TEST(ParseValue, NanIsANumber) {
  // NaN is not equal to itself, so the number is checked with isnan rather than through a compared
  // string. The minus sign before it is accepted.
  Result<ValuePredicate> predicate = parse_value("<=-NaN", {});
  ASSERT_TRUE(predicate.ok());
  EXPECT_EQ(predicate->kind, ValuePredicate::Kind::Numeric);
  EXPECT_EQ(predicate->op, NumericOp::Le);
  EXPECT_TRUE(std::isnan(predicate->number));
}

TEST(ParseValue, DecimalNumbersRoundToNearest) {
  EXPECT_EQ(parse_decimal_number("0.1"), 0.1);
  // Exact equality holds because from_chars rounds to the nearest double. These inputs are the
  // largest finite and the smallest subnormal values.
  EXPECT_EQ(parse_decimal_number("1.7976931348623157e308"), std::numeric_limits<double>::max());
  EXPECT_EQ(parse_decimal_number("4.9406564584124654e-324"),
            std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(parse_decimal_number("-0"), -0.0);
  EXPECT_FALSE(parse_decimal_number("1_000"));  // underscores are the caller's business
  EXPECT_FALSE(parse_decimal_number(""));
  EXPECT_FALSE(parse_decimal_number("-"));
}

struct VariableCase {
  std::string_view text;
  StringMap variables;
  std::string_view parsed;
};

TEST(ParseValue, Variables) {
  // Taking the case with x → $y, y → exact:$z and z → q as an example, x and y are expanded in the
  // loop. The remaining text "exact:$z" then resolves $z once, to "q".
  const VariableCase cases[] = {
      {"$x", {}, R"(Capture("x"))"},
      {"${x}", {}, R"(Capture("x"))"},
      {"${a_1}", {}, R"(Capture("a_1"))"},
      {"$x", {{"x", "foo"}}, R"(Exact("foo"))"},
      {"${x}", {{"x", "foo"}}, R"(Exact("foo"))"},
      {"$x", {{"x", "contains:foo"}}, R"(Contains("foo"))"},
      {"$x", {{"x", "*"}}, "Any"},
      {"$x", {{"x", ""}}, R"(Exact(""))"},
      {"$x", {{"x", ">=2"}}, "Ge(2)"},
      {"$x", {{"x", "$y"}}, R"(Capture("y"))"},
      {"$x", {{"x", "$y"}, {"y", "exact:$z"}, {"z", "q"}}, R"(Exact("q"))"},
      // Names are matched exactly, case included.
      {"$X", {{"x", "foo"}}, R"(Capture("X"))"},
      // After a prefix the value is taken literally: no second expansion.
      {"contains:$x", {{"x", "$y"}}, R"(Contains("$y"))"},
      {"exact:${x}", {{"x", "*"}}, R"(Exact("*"))"},
      {"starts_with:$x", {{"x", "exact:a"}}, R"(StartsWith("exact:a"))"},
      {"ends_with:$x", {{"x", ""}}, R"(EndsWith(""))"},
      {">$a", {{"a", "1_0"}}, "Gt(10)"},
      {">${a}", {{"a", "1_0"}}, "Gt(10)"},
      {"regex:$p", {{"p", "a+"}}, R"(Regex("a+"))"},
      // After a prefix a reference is looked up once, so naming itself there is no cycle.
      {"$x", {{"x", "$y"}, {"y", "exact:$y"}}, R"(Exact("exact:$y"))"},
  };
  for (const VariableCase& c : cases) EXPECT_EQ(value(c.text, c.variables), c.parsed) << c.text;
}

TEST(ParseValue, VariableFailures) {
  // An undefined name alone is a capture, but after a prefix or operator it is an error naming
  // that prefix. A value reached through a variable is parsed fully, so x = ">nope" fails as a
  // comparison.
  const VariableCase cases[] = {
      {"$", {}, "error: invalid variable reference `$`"},
      {"$1", {}, "error: invalid variable reference `$1`"},
      {"$a-b", {}, "error: invalid variable reference `$a-b`"},
      {"$a.b", {}, "error: invalid variable reference `$a.b`"},
      {"${a", {}, "error: invalid variable reference `${a`"},
      {"${}", {}, "error: invalid variable reference `${}`"},
      {"${a}b", {}, "error: invalid variable reference `${a}b`"},
      {"$$", {}, "error: invalid variable reference `$$`"},
      {"${a b}", {}, "error: invalid variable reference `${a b}`"},
      {"exact:$", {}, "error: invalid variable reference `$`"},
      {"regex:$1", {}, "error: invalid variable reference `$1`"},
      {">$", {}, "error: invalid variable reference `$`"},
      {"$x", {{"x", "$y"}, {"y", "$x"}}, "error: variable `x` references itself"},
      {"$x", {{"x", "$x"}}, "error: variable `x` references itself"},
      {"$a", {{"a", "$x"}, {"x", "${y}"}, {"y", "$x"}}, "error: variable `x` references itself"},
      {"$x", {{"x", "$1"}}, "error: invalid variable reference `$1`"},
      {"$x", {{"x", ">nope"}}, "error: `nope` is not a valid number"},
      {"contains:$x", {}, "error: undefined variable `$x` cannot be used in contains"},
      {"exact:$x", {}, "error: undefined variable `$x` cannot be used in exact"},
      {"starts_with:${x}", {}, "error: undefined variable `$x` cannot be used in starts_with"},
      {"ends_with:$x", {}, "error: undefined variable `$x` cannot be used in ends_with"},
      {"regex:$x", {}, "error: undefined variable `$x` cannot be used in regex"},
      {">$a", {}, "error: undefined variable `$a` cannot be used in numeric comparison"},
      {"<=${a}", {}, "error: undefined variable `$a` cannot be used in numeric comparison"},
      // The number message holds the resolved text before underscores are removed.
      {">$a", {{"a", "1_x"}}, "error: `1_x` is not a valid number"},
      {"regex:$p", {{"p", "("}},
       "error: invalid regex `(`: regex parse error:\n    (\n    ^\nerror: missing )"},
  };
  for (const VariableCase& c : cases) EXPECT_EQ(value(c.text, c.variables), c.parsed) << c.text;
}

TEST(ParseValue, LongVariableChainsExpandWithoutRecursion) {
  StringMap variables;
  // Following 20000 links would exhaust the stack if expansion recursed. The expanding set ends up
  // holding 20001 names.
  const int length = 20000;
  for (int i = 0; i < length; ++i) {
    variables["v" + std::to_string(i)] = "$v" + std::to_string(i + 1);
  }
  variables["v" + std::to_string(length)] = "exact:end";
  EXPECT_EQ(value("$v0", variables), R"(Exact("end"))");
  // Closing the chain back to v0 makes v0 the first name reached twice, so it is the one reported.
  variables["v" + std::to_string(length)] = "$v0";
  EXPECT_EQ(value("$v0", variables), "error: variable `v0` references itself");
}

TEST(ParseValue, RegexValuesCompileOnce) {
  Result<ValuePredicate> predicate = parse_value("regex:^get_\\d", {});
  ASSERT_TRUE(predicate.ok());
  ASSERT_TRUE(predicate->regex);
  // This engine's \d also matches a non-ASCII decimal digit. The `^` anchor is why "xget_1" fails.
  EXPECT_TRUE(regex_search(*predicate->regex, "get_\u0663"));
  EXPECT_FALSE(regex_search(*predicate->regex, "xget_1"));
  Result<ValuePredicate> broken = parse_value("regex:(", {});
  ASSERT_FALSE(broken.ok());
  // An rfind at position 0 acts as a starts-with check, so only the start of the engine's wording
  // is pinned.
  EXPECT_EQ(broken.error().rfind("invalid regex `(`: regex parse error:\n", 0), 0u);
}

// A whole-text reference or none: what is no reference is an exact text.
TEST(ParseValue, VariableReferences) {
  EXPECT_EQ(value(""), R"(Exact(""))");
  EXPECT_EQ(value("a$b"), R"(Exact("a$b"))");
  EXPECT_EQ(value("$a"), R"(Capture("a"))");
  EXPECT_EQ(value("${Foo_1}"), R"(Capture("Foo_1"))");
  EXPECT_EQ(value("${"), "error: invalid variable reference `${`");
  // A name with a non-ASCII letter is not an identifier here.
  EXPECT_EQ(value("$\u00e9"), "error: invalid variable reference `$\u00e9`");
}

// The engine's own words follow the pattern.
TEST(ParseValue, InvalidRegexMessage) {
  // The engine's own message is fetched directly, so the expectation follows whatever text the
  // engine produces.
  Result<Regex> refused = compile_regex("a(");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(value("regex:a("), "error: invalid regex `a(`: " + refused.error());
}

}  // namespace
}  // namespace vorkel
