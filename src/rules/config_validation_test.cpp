/*
 * Table-driven test of `validate_rule_config`. Each case gives a `RuleFile` and either expects
 * success or the exact first error message. Several cases break more than one check, so that the
 * message shows which check runs first.
 */
#include "rules/config_validation.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

// Fills every required field and uses a valid default severity, so a case fails only on what it
// deliberately changes.
Rule rule(std::string id, std::string severity = "warning") {
  Rule r;
  r.id = std::move(id);
  r.query = "call:f";
  r.message = "m";
  r.severity = std::move(severity);
  return r;
}

Rule with_variables(Rule r, StringMap variables) {
  r.variables = std::move(variables);
  return r;
}

// Safety is fixed at `Safe` because validation looks only at the label.
Rule with_change(Rule r, std::string label, std::string replace = "x") {
  r.change = Change{std::move(label), std::move(replace), ChangeSafety::Safe};
  return r;
}

// Worked order example: in "the file's variables come before any rule", the rule's empty id would
// fail, but the file's `a-b` is reported first. In "the first invalid name in byte order", `A-y`
// is listed second yet reported, because 'A' sorts before 'b'.
TEST(ConfigValidation, TestsRunInTheirFixedOrder) {
  struct Case {
    const char* name;
    RuleFile config;
    std::string expected;  // empty: passes
  } cases[] = {
      {"no rule at all", {{"*.py"}, {{"a", "b"}}, {}},
       "rule configuration must define at least one rule"},
      {"one plain rule", {{}, {}, {rule("r1")}}, ""},
      {"the file's variables come before any rule", {{}, {{"a-b", "1"}}, {rule("")}},
       "rule file has invalid variable name `a-b`"},
      {"the first invalid name in byte order", {{}, {{"b-x", "1"}, {"A-y", "2"}}, {rule("r")}},
       "rule file has invalid variable name `A-y`"},
      {"a rule's variables come before its blank id",
       {{}, {}, {with_variables(rule("  "), {{"1x", "v"}})}},
       "rule `  ` has invalid variable name `1x`"},
      {"variable values may be anything",
       {{}, {{"_a1", ""}}, {with_variables(rule("r"), {{"Name2", "a b-c"}})}}, ""},
      {"a name with a hyphen", {{}, {}, {with_variables(rule("r"), {{"my-var", "v"}})}},
       "rule `r` has invalid variable name `my-var`"},
      {"a name with a non-ASCII letter",
       {{}, {}, {with_variables(rule("r"), {{"caf\xC3\xA9", "v"}})}},
       "rule `r` has invalid variable name `caf\xC3\xA9`"},
      {"an empty id", {{}, {}, {rule("")}}, "rule IDs cannot be empty"},
      {"an id of Unicode white space", {{}, {}, {rule("\t\xE3\x80\x80")}},
       "rule IDs cannot be empty"},
      {"U+200B is not white space", {{}, {}, {rule("\xE2\x80\x8B")}}, ""},
      {"an empty id repeated is still an empty id", {{}, {}, {rule("a"), rule(""), rule("")}},
       "rule IDs cannot be empty"},
      {"a repeated id", {{}, {}, {rule("a"), rule("b"), rule("a")}}, "duplicate rule ID `a`"},
      {"ids compare as written", {{}, {}, {rule("a"), rule("a "), rule("A")}}, ""},
      {"each rule's tests run before the next rule's",
       {{}, {}, {rule("a", "fatal"), rule("a")}},
       "rule `a` has invalid severity `fatal`; expected info, warning, or error"},
      {"the three severities", {{}, {}, {rule("a", "info"), rule("b", "warning"), rule("c", "error")}},
       ""},
      {"a capitalised severity", {{}, {}, {rule("a", "Error")}},
       "rule `a` has invalid severity `Error`; expected info, warning, or error"},
      {"a shortened severity", {{}, {}, {rule("a", "warn")}},
       "rule `a` has invalid severity `warn`; expected info, warning, or error"},
      {"a severity with a leading blank", {{}, {}, {rule("a", " error")}},
       "rule `a` has invalid severity ` error`; expected info, warning, or error"},
      {"an empty severity", {{}, {}, {rule("a", "")}},
       "rule `a` has invalid severity ``; expected info, warning, or error"},
      {"a blank change label", {{}, {}, {with_change(rule("a"), "   ")}},
       "rule `a`: change labels cannot be empty"},
      {"an empty replacement is fine", {{}, {}, {with_change(rule("a"), "fix", "")}}, ""},
      {"the severity comes before the label",
       {{}, {}, {with_change(rule("a", "bad"), "")}},
       "rule `a` has invalid severity `bad`; expected info, warning, or error"},
  };
  // Every case runs even after an earlier one fails, and each failure is tagged with the case
  // name.
  for (const Case& c : cases) {
    Status status = validate_rule_config(c.config);
    if (c.expected.empty()) {
      // The ternary keeps `error()` from being read on an ok status.
      EXPECT_TRUE(status.ok()) << c.name << ": " << (status.ok() ? "" : status.error());
    } else {
      // `ASSERT` ends the test if a case expected to fail passes, so `error()` is only read for a
      // failed status.
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error(), c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorkel
