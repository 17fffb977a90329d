/*
 * Checks the two TOML entry points end to end. Successful reads are compared field by field
 * against expected records, and failed reads are compared against the complete rendered error
 * text, with its location line, source excerpt, caret run and message. Table-driven cases cover
 * each way a value may be written (table, inline table, dotted key, header, positional array,
 * date-time) and each message the reader produces, pinning down which span the reader chooses.
 */
#include "rules/config_reader.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

// A rule table followed by a change table, with `tail` after the change's label and
// replace (so the tail starts on line 8).
std::string rule_with_change(const std::string& tail) {
  // The change already has label and replace, so a tail that adds nothing yields a valid change
  // whose safety is the default.
  return "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\n"
         "[rules.change]\nlabel = \"l\"\nreplace = \"r\"\n" +
         tail;
}

TEST(ConfigReader, EmptyTextIsAnEmptyRuleFile) {
  // No keys at all: every RuleFile field keeps its default and nothing required is missing.
  Result<RuleFile> file = rule_file_from_str("");
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(*file, RuleFile{});
}

TEST(ConfigReader, AbsentKeysTakeTheirDefaults) {
  Result<RuleFile> file =
      rule_file_from_str("[[rules]]\nid = \"r1\"\nquery = \"call:f\"\nmessage = \"m\"\n");
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_EQ(file->rules.size(), 1u);
  // A Rule with only the three required fields set equals the rule read, so every optional field
  // took its default: severity "warning", change empty.
  Rule expected;
  expected.id = "r1";
  expected.query = "call:f";
  expected.message = "m";
  EXPECT_EQ(file->rules[0], expected);
  EXPECT_EQ(file->rules[0].severity, "warning");
  EXPECT_FALSE(file->rules[0].change);
}

TEST(ConfigReader, ReadsEveryKeyAndSkipsUndeclaredOnesAtEveryLevel) {
  // Each undeclared key here would fail if it were read: tool.vorkel.rules = 5 is not a sequence,
  // unknown holds numbers and a boolean, messages = 42 is not a string. Because RuleFile, Rule and
  // Change declare none of them, they are skipped, as is the date under extra.
  Result<RuleFile> file = rule_file_from_str(R"toml(
rules-file = "other.toml"
exclude = ["build/**", 'vendor/**']
unknown = { anything = [1, 2.5, true] }

[variables]
name = "requests"
"quoted key" = """
multi"""

[tool.vorkel]
rules = 5

[[rules]]
messages = 42
id = " spaced "
query = 'call:$name'
message = "line\tone\u00e9"
severity = " Error"
include = ["src/**"]
exclude = []
valid = ["x = 1", ""]
invalid = ["requests.get()"]
variables = { name = "urllib" }
[rules.change]
label = "fix it"
replace = "get($x)"
safety = "unsafe"
extra = 1979-05-27

[[rules]]
id = "second"
query = "q"
message = "m"
change = { label = "l", replace = "" }
)toml");
  ASSERT_TRUE(file.ok()) << file.error();
  // A literal single-quoted string reads like a basic one.
  EXPECT_EQ(file->exclude, (std::vector<std::string>{"build/**", "vendor/**"}));
  // The multi-line string drops the newline right after its opening quotes, as TOML requires, so
  // it reads as "multi".
  EXPECT_EQ(file->variables, (StringMap{{"name", "requests"}, {"quoted key", "multi"}}));
  ASSERT_EQ(file->rules.size(), 2u);

  const Rule& first = file->rules[0];
  EXPECT_EQ(first.id, " spaced ");  // never trimmed
  EXPECT_EQ(first.query, "call:$name");
  EXPECT_EQ(first.message, "line\tone\xC3\xA9");
  EXPECT_EQ(first.severity, " Error");  // read as written; validation refuses it
  EXPECT_EQ(first.include, std::vector<std::string>{"src/**"});
  EXPECT_TRUE(first.exclude.empty());
  EXPECT_EQ(first.valid, (std::vector<std::string>{"x = 1", ""}));
  EXPECT_EQ(first.invalid, std::vector<std::string>{"requests.get()"});
  EXPECT_EQ(first.variables, (StringMap{{"name", "urllib"}}));
  EXPECT_EQ(first.change, (Change{"fix it", "get($x)", ChangeSafety::Unsafe}));

  // An inline change table without safety gets Safe, and an empty replace string is kept.
  EXPECT_EQ(file->rules[1].change, (Change{"l", "", ChangeSafety::Safe}));
}

TEST(ConfigReader, SafetyForms) {
  struct Case {
    std::string tail;
    ChangeSafety expected;
  } cases[] = {
      {"safety = \"safe\"\n", ChangeSafety::Safe},
      {"safety = \"unsafe\"\n", ChangeSafety::Unsafe},
      {"safety = { unsafe = {} }\n", ChangeSafety::Unsafe},
      {"safety = { safe = [] }\n", ChangeSafety::Safe},
      {"safety.unsafe = []\n", ChangeSafety::Unsafe},
      {"[rules.change.safety]\nunsafe = {}\n", ChangeSafety::Unsafe},
      {"[rules.change.safety.unsafe]\n", ChangeSafety::Unsafe},
      {"", ChangeSafety::Safe},
  };
  // The ASSERTs stop an iteration before a missing change would be dereferenced.
  for (const Case& c : cases) {
    Result<RuleFile> file = rule_file_from_str(rule_with_change(c.tail));
    ASSERT_TRUE(file.ok()) << c.tail << file.error();
    ASSERT_TRUE(file->rules[0].change) << c.tail;
    EXPECT_EQ(file->rules[0].change->safety, c.expected) << c.tail;
  }
}

// variables expects a map, and a date-time in its place becomes one entry of canonical text. The
// cases show each rewrite: a space or lower-case t becomes T, lower-case z becomes Z, .500 becomes
// .5, .000 disappears, +00:00 stays an offset because only a literal Z in the source prints as Z,
// and years are padded to four digits.
TEST(ConfigReader, DateTimeAsVariablesIsOnePrivateEntry) {
  struct Case {
    std::string toml, text;
  } cases[] = {
      {"1979-05-27T07:32:00Z", "1979-05-27T07:32:00Z"},
      {"1979-05-27 07:32:00.500z", "1979-05-27T07:32:00.5Z"},
      {"1979-05-27t00:32:00.999999-07:00", "1979-05-27T00:32:00.999999-07:00"},
      {"1979-05-27T00:32:00+00:00", "1979-05-27T00:32:00+00:00"},
      {"1979-05-27T00:32:00.000+05:30", "1979-05-27T00:32:00+05:30"},
      {"0999-01-02T03:04:05", "0999-01-02T03:04:05"},
      {"1979-05-27", "1979-05-27"},
      {"07:32:01.25", "07:32:01.25"},
  };
  for (const Case& c : cases) {
    Result<RuleFile> file = rule_file_from_str("variables = " + c.toml + "\n");
    ASSERT_TRUE(file.ok()) << c.toml << file.error();
    // The key is written out because the constant in the reader is not reachable from here.
    EXPECT_EQ(file->variables, (StringMap{{"$__toml_private_datetime", c.text}})) << c.toml;
  }
}

// PyProjectVorkel has no required field, so a date-time, read as a table with no declared key,
// yields an engaged record holding defaults.
TEST(ConfigReader, DateTimeWhereARecordIsExpectedReadsAsAnEmptyTable) {
  Result<PyProject> project = pyproject_from_str("[tool]\nvorkel = 1979-05-27\n");
  ASSERT_TRUE(project.ok()) << project.error();
  ASSERT_TRUE(project->tool);
  ASSERT_TRUE(project->tool->vorkel);
  EXPECT_TRUE(project->tool->vorkel->rules.empty());
  EXPECT_FALSE(project->tool->vorkel->rules_file);

  // The same holds one level up: tool is engaged and its vorkel stays empty.
  project = pyproject_from_str("tool = 07:32:00\n");
  ASSERT_TRUE(project.ok()) << project.error();
  ASSERT_TRUE(project->tool);
  EXPECT_FALSE(project->tool->vorkel);
}

// The first rule's three elements fill only the required fields, and the unreached rest keep their
// defaults. The second has twelve elements: the ten fields fill in order, change comes from the
// two-element ["l", "r"] with safety defaulting to Safe, and the trailing 42 and {} are never
// read.
TEST(ConfigReader, ArraysFillRecordsByPosition) {
  Result<RuleFile> file = rule_file_from_str(
      "rules = [\n"
      "  [\"a\", \"q\", \"m\"],\n"
      "  [\"b\", \"q\", \"m\", \"error\", [\"i\"], [\"e\"], {v = \"1\"}, [\"l\", \"r\"], [\"ok\"],"
      " [\"bad\"], 42, {}],\n"
      "]\n");
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_EQ(file->rules.size(), 2u);
  EXPECT_EQ(file->rules[0].severity, "warning");
  EXPECT_FALSE(file->rules[0].change);
  const Rule& full = file->rules[1];
  EXPECT_EQ(full.severity, "error");
  EXPECT_EQ(full.include, std::vector<std::string>{"i"});
  EXPECT_EQ(full.exclude, std::vector<std::string>{"e"});
  EXPECT_EQ(full.variables, (StringMap{{"v", "1"}}));
  EXPECT_EQ(full.change, (Change{"l", "r", ChangeSafety::Safe}));
  EXPECT_EQ(full.valid, std::vector<std::string>{"ok"});
  EXPECT_EQ(full.invalid, std::vector<std::string>{"bad"});

  // Nested positional reading: tool is an array holding one PyProjectTools, whose vorkel element
  // fills exclude, variables, rules and rules-file in that order.
  Result<PyProject> project = pyproject_from_str("tool = [[[\"x\"], {}, [], \"r.toml\"]]\n");
  ASSERT_TRUE(project.ok()) << project.error();
  ASSERT_TRUE(project->tool && project->tool->vorkel);
  EXPECT_EQ(project->tool->vorkel->exclude, std::vector<std::string>{"x"});
  EXPECT_EQ(project->tool->vorkel->rules_file, "r.toml");
}

// Keys match exactly: tool.black leaves vorkel empty, and tool.Vorkel differs in case, so its
// rules = 1 is never read. An empty [tool.vorkel] header is enough to engage vorkel, and a dotted
// key creates both tables.
TEST(ConfigReader, PyProjectFindsOnlyItsOwnTable) {
  struct Case {
    std::string toml;
    bool has_tool, has_vorkel;
  } cases[] = {
      {"", false, false},
      {"[project]\nname = \"x\"\n[tool.black]\nline-length = 88\n", true, false},
      {"[tool.Vorkel]\nrules = 1\n", true, false},
      {"[tool.vorkel]\n", true, true},
      {"tool.vorkel.rules-file = \"r.toml\"\n", true, true},
  };
  for (const Case& c : cases) {
    Result<PyProject> project = pyproject_from_str(c.toml);
    ASSERT_TRUE(project.ok()) << c.toml << project.error();
    EXPECT_EQ(project->tool.has_value(), c.has_tool) << c.toml;
    EXPECT_EQ(project->tool && project->tool->vorkel, c.has_vorkel) << c.toml;
  }
  Result<PyProject> project =
      pyproject_from_str("[tool.vorkel]\nrules-file = \"../shared/rules.toml\"\nrules_file = 1\n");
  ASSERT_TRUE(project.ok()) << project.error();
  EXPECT_EQ(project->tool->vorkel->rules_file, "../shared/rules.toml");
}

// Parsing after a leading UTF-8 byte-order mark gives the same record as parsing without it.
TEST(ConfigReader, ByteOrderMarkIsSkipped) {
  std::string text = "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\n";
  Result<RuleFile> with_mark = rule_file_from_str("\xEF\xBB\xBF" + text);
  Result<RuleFile> without = rule_file_from_str(text);
  ASSERT_TRUE(with_mark.ok()) << with_mark.error();
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(*with_mark, *without);
}

// A missing field points at the table's header or inline table. A table built only from dotted
// keys, or only implied by a longer header, falls back to the key it stands under, and so does an
// array of tables. A later header for an implied table becomes its position. Type failures point
// at the value.
TEST(ConfigReader, FailuresPointAtTheOffendingText) {
  // Cases run through missing fields, type failures, lengths, record shapes and safety forms, then
  // end with syntax failures reported by the parser itself.
  struct Case {
    // Printed with each failing check to tell the cases apart.
    const char* name;
    // Two ordering rules show here: with both id and query missing, the first declared field is
    // named, but with two bad values the first in document order is named, even though its field
    // is declared later.
    std::string toml;
    // The complete rendering, ending with a line feed. Columns count characters rather than bytes,
    // so é counts once; a leading byte-order mark is not counted; and the carets of a value
    // spanning lines stop at that line's end.
    std::string expected;
    // Set for cases whose values sit under tool or tool.vorkel, which only a PyProject declares; a
    // RuleFile would skip them.
    bool pyproject = false;
  } cases[] = {
      {"a rule table without query", "[[rules]]\nid = \"a\"\nmessage = \"m\"\n",
       "TOML parse error at line 1, column 1\n"
       "  |\n"
       "1 | [[rules]]\n"
       "  | ^^^^^^^^^\n"
       "missing field `query`\n"},
      {"without id and query the first in declaration order is named",
       "rules = [{ message = \"m\" }]\n",
       "TOML parse error at line 1, column 10\n"
       "  |\n"
       "1 | rules = [{ message = \"m\" }]\n"
       "  |          ^^^^^^^^^^^^^^^^^\n"
       "missing field `id`\n"},
      {"a misspelt key is skipped", "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessages = \"m\"\n",
       "TOML parse error at line 1, column 1\n"
       "  |\n"
       "1 | [[rules]]\n"
       "  | ^^^^^^^^^\n"
       "missing field `message`\n"},
      {"the second table of an array of tables",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\n[[rules]]\nid = \"b\"\n",
       "TOML parse error at line 5, column 1\n"
       "  |\n"
       "5 | [[rules]]\n"
       "  | ^^^^^^^^^\n"
       "missing field `query`\n"},
      {"a table made of dotted keys is pointed at by its key",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\nchange.label = \"l\"\n",
       "TOML parse error at line 5, column 1\n"
       "  |\n"
       "5 | change.label = \"l\"\n"
       "  | ^^^^^^\n"
       "missing field `replace`\n"},
      {"a table only implied by a longer header is pointed at by its key",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\n[rules.change.safety]\nsafe = {}\n",
       "TOML parse error at line 5, column 8\n"
       "  |\n"
       "5 | [rules.change.safety]\n"
       "  |        ^^^^^^\n"
       "missing field `label`\n"},
      {"an implied table given its own header later is pointed at by that header",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\n[rules.change.safety]\nsafe = {}\n"
       "[rules.change]\nlabel = \"l\"\n",
       "TOML parse error at line 7, column 1\n"
       "  |\n"
       "7 | [rules.change]\n"
       "  | ^^^^^^^^^^^^^^\n"
       "missing field `replace`\n"},
      {"an integer variable", "[variables]\nname = 1\n",
       "TOML parse error at line 2, column 8\n"
       "  |\n"
       "2 | name = 1\n"
       "  |        ^\n"
       "invalid type: integer `1`, expected a string\n"},
      {"a dotted variable", "variables.x = 1\n",
       "TOML parse error at line 1, column 15\n"
       "  |\n"
       "1 | variables.x = 1\n"
       "  |               ^\n"
       "invalid type: integer `1`, expected a string\n"},
      {"variables as an array", "variables = [\"a\"]\n",
       "TOML parse error at line 1, column 13\n"
       "  |\n"
       "1 | variables = [\"a\"]\n"
       "  |             ^^^^^\n"
       "invalid type: sequence, expected a map\n"},
      {"an array of tables has no position of its own", "[[variables]]\n",
       "TOML parse error at line 1, column 3\n"
       "  |\n"
       "1 | [[variables]]\n"
       "  |   ^^^^^^^^^\n"
       "invalid type: sequence, expected a map\n"},
      {"rules as a single table", "[tool.vorkel.rules]\nid = \"a\"\n",
       "TOML parse error at line 1, column 1\n"
       "  |\n"
       "1 | [tool.vorkel.rules]\n"
       "  | ^^^^^^^^^^^^^^^^^^^\n"
       "invalid type: map, expected a sequence\n",
       true},
      {"rules as an integer", "rules = 5\n",
       "TOML parse error at line 1, column 9\n"
       "  |\n"
       "1 | rules = 5\n"
       "  |         ^\n"
       "invalid type: integer `5`, expected a sequence\n"},
      {"a list element that is not a string", "exclude = [\"a\", 2]\n",
       "TOML parse error at line 1, column 17\n"
       "  |\n"
       "1 | exclude = [\"a\", 2]\n"
       "  |                 ^\n"
       "invalid type: integer `2`, expected a string\n"},
      {"a boolean query", "[[rules]]\nid = \"a\"\nquery = true\n",
       "TOML parse error at line 3, column 9\n"
       "  |\n"
       "3 | query = true\n"
       "  |         ^^^^\n"
       "invalid type: boolean `true`, expected a string\n"},
      {"a date-time id is a map", "[[rules]]\nid = 07:32:00\n",
       "TOML parse error at line 2, column 6\n"
       "  |\n"
       "2 | id = 07:32:00\n"
       "  |      ^^^^^^^^\n"
       "invalid type: map, expected a string\n"},
      {"the first failing value in document order wins", "rules = [{ query = 1, id = 2 }]\n",
       "TOML parse error at line 1, column 20\n"
       "  |\n"
       "1 | rules = [{ query = 1, id = 2 }]\n"
       "  |                    ^\n"
       "invalid type: integer `1`, expected a string\n"},
      {"columns count characters", "rules = [{ id = \"\xC3\xA9\", query = 1 }]\n",
       "TOML parse error at line 1, column 30\n"
       "  |\n"
       "1 | rules = [{ id = \"\xC3\xA9\", query = 1 }]\n"
       "  |                              ^\n"
       "invalid type: integer `1`, expected a string\n"},
      {"a rule array too short", "rules = [[\"a\", \"q\"]]\n",
       "TOML parse error at line 1, column 10\n"
       "  |\n"
       "1 | rules = [[\"a\", \"q\"]]\n"
       "  |          ^^^^^^^^^^\n"
       "invalid length 2, expected struct Rule with 10 elements\n"},
      {"carets of a value spanning lines stop at the line's end",
       "rules = [\n  [\"a\",\n   \"q\"],\n]\n",
       "TOML parse error at line 2, column 3\n"
       "  |\n"
       "2 |   [\"a\",\n"
       "  |   ^^^^^\n"
       "invalid length 2, expected struct Rule with 10 elements\n"},
      {"a change array too short",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\nchange = [\"l\"]\n",
       "TOML parse error at line 5, column 10\n"
       "  |\n"
       "5 | change = [\"l\"]\n"
       "  |          ^^^^^\n"
       "invalid length 1, expected struct Change with 3 elements\n"},
      {"an empty tool array", "tool = []\n",
       "TOML parse error at line 1, column 8\n"
       "  |\n"
       "1 | tool = []\n"
       "  |        ^^\n"
       "invalid length 0, expected struct PyProjectTools with 1 element\n",
       true},
      {"a vorkel array must reach rules-file", "[tool]\nvorkel = [[], {}, []]\n",
       "TOML parse error at line 2, column 10\n"
       "  |\n"
       "2 | vorkel = [[], {}, []]\n"
       "  |          ^^^^^^^^^^^^\n"
       "invalid length 3, expected struct PyProjectVorkel with 4 elements\n",
       true},
      {"a rule written as a string", "rules = [\"x\"]\n",
       "TOML parse error at line 1, column 10\n"
       "  |\n"
       "1 | rules = [\"x\"]\n"
       "  |          ^^^\n"
       "invalid type: string \"x\", expected struct Rule\n"},
      {"a change written as an integer",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\nchange = 3\n",
       "TOML parse error at line 5, column 10\n"
       "  |\n"
       "5 | change = 3\n"
       "  |          ^\n"
       "invalid type: integer `3`, expected struct Change\n"},
      {"tool written as an integer", "tool = 1\n",
       "TOML parse error at line 1, column 8\n"
       "  |\n"
       "1 | tool = 1\n"
       "  |        ^\n"
       "invalid type: integer `1`, expected struct PyProjectTools\n",
       true},
      {"vorkel written as a boolean", "[tool]\nvorkel = false\n",
       "TOML parse error at line 2, column 10\n"
       "  |\n"
       "2 | vorkel = false\n"
       "  |          ^^^^^\n"
       "invalid type: boolean `false`, expected struct PyProjectVorkel\n",
       true},
      {"rules-file that is not a string", "[tool.vorkel]\nrules-file = 5\n",
       "TOML parse error at line 2, column 14\n"
       "  |\n"
       "2 | rules-file = 5\n"
       "  |              ^\n"
       "invalid type: integer `5`, expected path string\n",
       true},
      {"a rule written as a date-time", "rules = [1979-05-27]\n",
       "TOML parse error at line 1, column 10\n"
       "  |\n"
       "1 | rules = [1979-05-27]\n"
       "  |          ^^^^^^^^^^\n"
       "missing field `id`\n"},
      {"a change written as a date-time",
       "[[rules]]\nid = \"a\"\nquery = \"q\"\nmessage = \"m\"\nchange = 1979-05-27T07:32:00Z\n",
       "TOML parse error at line 5, column 10\n"
       "  |\n"
       "5 | change = 1979-05-27T07:32:00Z\n"
       "  |          ^^^^^^^^^^^^^^^^^^^^\n"
       "missing field `label`\n"},
      {"a safety name with a capital letter", rule_with_change("safety = \"Safe\"\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = \"Safe\"\n"
       "  |          ^^^^^^\n"
       "unknown variant `Safe`, expected `safe` or `unsafe`\n"},
      {"a safety number", rule_with_change("safety = 1\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = 1\n"
       "  |          ^\n"
       "wanted string or table\n"},
      {"a safety array", rule_with_change("safety = [\"safe\"]\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = [\"safe\"]\n"
       "  |          ^^^^^^^^\n"
       "wanted string or table\n"},
      {"a safety table without keys", rule_with_change("safety = {}\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = {}\n"
       "  |          ^^\n"
       "wanted exactly 1 element, found 0 elements\n"},
      {"a safety header without keys", rule_with_change("[rules.change.safety]\n"),
       "TOML parse error at line 8, column 1\n"
       "  |\n"
       "8 | [rules.change.safety]\n"
       "  | ^^^^^^^^^^^^^^^^^^^^^\n"
       "wanted exactly 1 element, found 0 elements\n"},
      {"a safety table with two keys", rule_with_change("safety = { safe = {}, unsafe = {} }\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = { safe = {}, unsafe = {} }\n"
       "  |          ^^^^^^^^^^^^^^^^^^^^^^^^^^\n"
       "wanted exactly 1 element, more than 1 element\n"},
      {"a safety table naming no variant", rule_with_change("safety = { maybe = {} }\n"),
       "TOML parse error at line 8, column 10\n"
       "  |\n"
       "8 | safety = { maybe = {} }\n"
       "  |          ^^^^^^^^^^^^^^\n"
       "unknown variant `maybe`, expected `safe` or `unsafe`\n"},
      {"a safety variant holding a table with entries",
       rule_with_change("safety = { safe = { a = 1 } }\n"),
       "TOML parse error at line 8, column 19\n"
       "  |\n"
       "8 | safety = { safe = { a = 1 } }\n"
       "  |                   ^^^^^^^^^\n"
       "expected empty table\n"},
      {"a safety variant holding an array with elements",
       rule_with_change("safety = { unsafe = [1] }\n"),
       "TOML parse error at line 8, column 21\n"
       "  |\n"
       "8 | safety = { unsafe = [1] }\n"
       "  |                     ^^^\n"
       "expected empty array\n"},
      {"a safety variant holding a string", rule_with_change("safety = { safe = \"x\" }\n"),
       "TOML parse error at line 8, column 19\n"
       "  |\n"
       "8 | safety = { safe = \"x\" }\n"
       "  |                   ^^^\n"
       "expected table, found string\n"},
      {"a safety variant holding a date-time",
       rule_with_change("safety = { unsafe = 1979-05-27 }\n"),
       "TOML parse error at line 8, column 21\n"
       "  |\n"
       "8 | safety = { unsafe = 1979-05-27 }\n"
       "  |                     ^^^^^^^^^^\n"
       "expected table, found datetime\n"},
      {"a repeated key is a syntax error", "a = 1\na = 2\n",
       "TOML parse error at line 2, column 5\n"
       "  |\n"
       "2 | a = 2\n"
       "  |     ^\n"
       "Error while parsing key-value pair: cannot redefine existing integer 'a'\n"},
      {"a byte-order mark is not counted", "\xEF\xBB\xBFrules = 5\n",
       "TOML parse error at line 1, column 9\n"
       "  |\n"
       "1 | rules = 5\n"
       "  |         ^\n"
       "invalid type: integer `5`, expected a sequence\n"},
      {"a syntax error after a byte-order mark", "\xEF\xBB\xBF" "a = 1\nb = 2 3\n",
       "TOML parse error at line 2, column 7\n"
       "  |\n"
       "2 | b = 2 3\n"
       "  |       ^\n"
       "Error while parsing key-value pair: expected a comment or whitespace, saw '3'\n"},
  };
  for (const Case& c : cases) {
    if (c.pyproject) {
      Result<PyProject> project = pyproject_from_str(c.toml);
      // Stops the case before error() is compared if the text unexpectedly reads.
      ASSERT_FALSE(project.ok()) << c.name;
      EXPECT_EQ(project.error(), c.expected) << c.name;
    } else {
      Result<RuleFile> file = rule_file_from_str(c.toml);
      ASSERT_FALSE(file.ok()) << c.name;
      EXPECT_EQ(file.error(), c.expected) << c.name;
    }
  }
}

// exclude expects a sequence, so each non-array value fails with a description of what was found.
// Strings are quoted and escaped, with a tab as \t, a quote as \", a backslash doubled and é kept
// raw. Integers show their value, so 0xff is 255. Floats show full decimals with a point: 1.5e3 is
// 1500.0 and 1e22 is written out. nan and -inf appear by name, and tables and dates as map.
TEST(ConfigReader, DescribesTheValueFound) {
  struct Case {
    std::string toml, found;
  } cases[] = {
      {"\"a\\tb\\\"\\u00e9\"", "string \"a\\tb\\\"\xC3\xA9\""},
      {"'c:\\path'", "string \"c:\\\\path\""},
      {"-17", "integer `-17`"},
      {"0xff", "integer `255`"},
      {"1_000", "integer `1000`"},
      {"2.0", "floating point `2.0`"},
      {"1.5e3", "floating point `1500.0`"},
      {"1e-7", "floating point `0.0000001`"},
      {"0.1", "floating point `0.1`"},
      {"-0.0", "floating point `-0.0`"},
      {"1e22", "floating point `10000000000000000000000.0`"},
      {"-inf", "floating point `-inf`"},
      {"nan", "floating point `NaN`"},
      {"true", "boolean `true`"},
      {"{ a = 1 }", "map"},
      {"1979-05-27", "map"},
  };
  for (const Case& c : cases) {
    Result<RuleFile> file = rule_file_from_str("exclude = " + c.toml + "\n");
    ASSERT_FALSE(file.ok()) << c.toml;
    // Only the final line is compared, because the lines before it hold the location and source
    // excerpt, which differ per case.
    std::string last_line = "invalid type: " + c.found + ", expected a sequence\n";
    // Keeps the substr below from starting before the text when the error is shorter than
    // expected.
    ASSERT_GE(file.error().size(), last_line.size()) << c.toml;
    EXPECT_EQ(file.error().substr(file.error().size() - last_line.size()), last_line)
        << c.toml;
  }
}

}  // namespace
}  // namespace vorkel
