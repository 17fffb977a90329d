// End-to-end tests of `vorkel test-rules`: the configuration found from the current directory
// or given with --rules, failing examples one per line on standard error with status 1, and
// "all rule examples passed" with status 0.

#include <gtest/gtest.h>

#include <string>

#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryCase;
using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;

// Every example here passes, even though `include` covers no example file, so examples are checked
// whatever the include patterns say. The second valid example passes because its ignore comment
// names the rule.
const std::string kPassing = R"toml([tool.vorkel]
[[tool.vorkel.rules]]
id = "no-print"
query = "call:print"
message = "use logging"
include = ["never/**"]
valid = ["log.info(1)", "print(1)  # vorkel: ignore no-print"]
invalid = ["print(1)", "def f():\n    print(2)\n"]
)toml";

// Top-level [[rules]], not under tool.vorkel. Expected failures: valid example 2, `print(1)`,
// matches; invalid example 1 is silenced by a bare ignore comment; invalid example 2 is empty; and
// the only valid example of no-eval matches.
const std::string kFailing = R"toml(
[[rules]]
id = "no-print"
query = "call:print"
message = "use logging"
valid = ["x = 1", "print(1)"]
invalid = ["print(1)  # vorkel: ignore", ""]

[[rules]]
id = "no-eval"
query = "call:eval"
message = "eval is unsafe"
valid = ["eval(1)"]
)toml";

// The second valid example is not Python, which stops the run with status 2 instead of counting as
// one failed example.
const std::string kBrokenExample = R"toml(
[[rules]]
id = "no-print"
query = "call:print"
message = "use logging"
valid = ["print(1)", "def (:"]
)toml";

TEST(TestRulesBinary, OutcomesAndStatuses) {
  // In the second case a passing pyproject.toml is also present, so the failures it expects show
  // that --rules is used instead of the configuration found by searching.
  const BinaryCase cases[] = {
      {"every example passes", {"test-rules"}, "all rule examples passed\n", "", 0, {},
       {{"pyproject.toml", kPassing}}},
      {"failing examples, one line each, in rule order",
       {"test-rules", "--rules", "rules.toml"},
       "",
       "no-print valid example 2 unexpectedly matched\n"
       "no-print invalid example 1 did not match\n"
       "no-print invalid example 2 did not match\n"
       "no-eval valid example 1 unexpectedly matched\n",
       1, {}, {{"rules.toml", kFailing}, {"pyproject.toml", kPassing}}},
      {"an example that does not parse is an error",
       {"test-rules", "-r", "rules.toml"},
       "",
       "error: <rule-test>.py:1:1: invalid Python syntax: def (:\n",
       2, {}, {{"rules.toml", kBrokenExample}}},
      {"a rule that does not compile",
       {"test-rules"},
       "",
       "error: rule `bad`: the query cannot be empty\n",
       2, {},
       {{"pyproject.toml",
         "[tool.vorkel]\n[[tool.vorkel.rules]]\nid = \"bad\"\nquery = \"\"\nmessage = \"m\"\n"}}},
  };
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// From project/src/deep the search climbs two levels to project/pyproject.toml. From elsewhere it
// finds nothing and exits with status 2, printing nothing on standard output.
TEST(TestRulesBinary, ConfigurationIsSearchedUpwardFromTheCurrentDirectory) {
  BinaryRunner runner;
  runner.write_file("project/pyproject.toml", kPassing);
  runner.write_file("project/src/deep/a.py", "x = 1\n");
  runner.write_file("elsewhere/a.py", "x = 1\n");

  BinaryRequest below;
  below.args = {"test-rules"};
  below.working_directory = "project/src/deep";
  BinaryResult found = runner.run(below);
  EXPECT_EQ(found.out, "all rule examples passed\n") << found;
  EXPECT_EQ(found.status, 0);

  BinaryRequest outside;
  outside.args = {"test-rules"};
  outside.working_directory = "elsewhere";
  BinaryResult missing = runner.run(outside);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.starts_with("error: no [tool.vorkel] configuration found from "))
      << missing;
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace vorkel
