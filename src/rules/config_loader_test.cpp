/*
 * Exercises discover_config and load_rules_path against files written into temporary directories.
 * It covers which pyproject.toml wins on the upward walk, and how a rules-file merges under the
 * [tool.vorkel] table. It also pins the exact messages for files that cannot be read, parsed or
 * validated, with paths shown as the caller wrote them and invalid bytes shown lossily. Tests that
 * depend on the current directory change it only for their own scope.
 */
#include "rules/config_loader.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "rules/config_reader.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::ScopedChdir;
using test_files::TempDir;

// Emits one array-of-tables entry per id under `header`, each a minimal rule with query and
// message. "rules" is used for a standalone file and "tool.vorkel.rules" inside a pyproject.toml.
std::string rules_toml(const std::string& header, const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    text += "[[" + header + "]]\nid = \"" + id + "\"\nquery = \"call:f\"\nmessage = \"m\"\n";
  }
  return text;
}

std::string vorkel_rules(const std::vector<std::string>& ids) {
  return "[tool.vorkel]\n" + rules_toml("tool.vorkel.rules", ids);
}

std::vector<std::string> ids_of(const RuleFile& config) {
  std::vector<std::string> ids;
  for (const Rule& rule : config.rules) ids.push_back(rule.id);
  return ids;
}

// discover_config reports the canonical path it walked, so expectations resolve the temporary
// directory the same way; a path that cannot be resolved is returned as given.
std::string canonical(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved ? resolved : path;
  free(resolved);
  return result;
}

// Each case starts from a root pyproject.toml with the rule upper and a file at sub/deeper/app.py.
// A sub_config of "LOWER" is turned into a table holding the rule lower.
TEST(DiscoverConfig, TheNearestTableWins) {
  struct Case {
    const char* name;
    const char* start;       // relative to the temporary directory
    const char* sub_config;  // content of sub/pyproject.toml, when there is one
    std::vector<std::string> expected;
  } cases[] = {
      {"a table in the start directory hides the one above", "sub", nullptr, {"upper"}},
      {"the start directory's own table", "sub", "LOWER", {"lower"}},
      {"a pyproject.toml without the table is passed over", "sub",
       "[project]\nname = \"x\"\n[tool.black]\nline-length = 88\n", {"upper"}},
      {"a file starts the walk at its directory", "sub/deeper/app.py", "LOWER", {"lower"}},
      {"a directory below the configured one", "sub/deeper", "LOWER", {"lower"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("pyproject.toml", vorkel_rules({"upper"}));
    dir.write("sub/deeper/app.py", "x = 1\n");
    if (c.sub_config) {
      std::string text = c.sub_config == std::string("LOWER") ? vorkel_rules({"lower"})
                                                              : c.sub_config;
      dir.write("sub/pyproject.toml", text);
    }
    Result<RuleFile> config = discover_config(dir / c.start);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error();
    EXPECT_EQ(ids_of(*config), c.expected) << c.name;
  }
}

// A directory named pyproject.toml fails the regular-file check, so the walk moves on and finds
// the root's table.
TEST(DiscoverConfig, ADirectoryNamedLikeTheConfigurationIsPassedOver) {
  TempDir dir;
  dir.write("pyproject.toml", vorkel_rules({"upper"}));
  dir.mkdir("sub/pyproject.toml");
  Result<RuleFile> config = discover_config(dir / "sub");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(ids_of(*config), std::vector<std::string>{"upper"});
}

// Each of the three contents below stops the walk at sub, even though the parent holds a usable
// table.
TEST(DiscoverConfig, ABrokenPyProjectOnTheWayEndsTheSearch) {
  TempDir dir;
  dir.write("pyproject.toml", vorkel_rules({"upper"}));
  dir.write("sub/pyproject.toml", "[project\n");
  Result<RuleFile> config = discover_config(dir / "sub");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "invalid pyproject.toml " + canonical(dir / "sub") +
                                "/pyproject.toml: TOML parse error at line 1, column 9\n"
                                "  |\n"
                                "1 | [project\n"
                                "  |         ^\n"
                                "Error while parsing table header: expected ']', saw '\\n'\n");

  // This is valid TOML with a wrongly typed value, so the parse of the table fails and the message
  // carries the reader's location.
  dir.write("sub/pyproject.toml", "[tool.vorkel]\nexclude = [1]\n");
  config = discover_config(dir / "sub");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "invalid pyproject.toml " + canonical(dir / "sub") +
                                "/pyproject.toml: TOML parse error at line 2, column 12\n"
                                "  |\n"
                                "2 | exclude = [1]\n"
                                "  |            ^\n"
                                "invalid type: integer `1`, expected a string\n");

  // The \xFF byte fails when the text is read, before any TOML parsing, so the message starts with
  // "could not read".
  dir.write("sub/pyproject.toml", "name = \"\xFF\"\n");
  config = discover_config(dir / "sub");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "could not read " + canonical(dir / "sub") +
                                "/pyproject.toml: stream did not contain valid UTF-8");
}

// An empty [tool.vorkel] is still a table, so the walk stops there. Validation then rejects it
// rather than the search falling back to the parent's rules.
TEST(DiscoverConfig, AnEmptyTableStopsTheSearchAndFailsValidation) {
  TempDir dir;
  dir.write("pyproject.toml", vorkel_rules({"upper"}));
  dir.write("sub/pyproject.toml", "[tool.vorkel]\n");
  Result<RuleFile> config = discover_config(dir / "sub");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "rule configuration must define at least one rule");
}

// Messages show the search start as root_directory made it. That is a file's parent directory, "."
// for a bare file name, and a directory exactly as written, trailing slash included. The invalid
// byte shows as the replacement character.
TEST(DiscoverConfig, StartPathsAsWritten) {
  TempDir dir;
  dir.write("proj/src/app.py", "x = 1\n");
  dir.write("app.py", "x = 1\n");
  ScopedChdir inside(dir.path());
  struct Case {
    std::string start, expected;
  } cases[] = {
      {"proj/src", "no [tool.vorkel] configuration found from proj/src; pass --rules <path>"},
      {"proj/src/app.py", "no [tool.vorkel] configuration found from proj/src; pass --rules <path>"},
      {"app.py", "no [tool.vorkel] configuration found from .; pass --rules <path>"},
      {"./proj/", "no [tool.vorkel] configuration found from ./proj/; pass --rules <path>"},
      {"missing/dir",
       "could not resolve configuration search path missing/dir: No such file or directory "
       "(os error 2)"},
      {"proj/src/app.py/x",
       "could not resolve configuration search path proj/src/app.py/x: Not a directory "
       "(os error 20)"},
      {"miss\xFFing", "could not resolve configuration search path miss\xEF\xBF\xBDing: No such "
                      "file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    Result<RuleFile> config = discover_config(c.start);
    ASSERT_FALSE(config.ok()) << c.start;
    EXPECT_EQ(config.error(), c.expected) << c.start;
  }

  // A bare file name walks up from the current directory.
  dir.write("pyproject.toml", vorkel_rules({"here"}));
  // With a table now in the current directory, the bare name app.py starts the walk there and
  // succeeds.
  Result<RuleFile> config = discover_config("app.py");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(ids_of(*config), std::vector<std::string>{"here"});
}

// The rule file's rules come before the table's, and the table's excludes before the file's. On
// the shared variable the table wins. The rule file's own rules-file, naming chained.toml, is not
// followed.
TEST(LoadPyProject, RulesFileIsMergedUnderTheTable) {
  TempDir dir;
  dir.write("conf/rules.toml",
            "exclude = [\"file/**\"]\n"
            "rules-file = \"chained.toml\"\n"
            "[variables]\nshared = \"from file\"\nfile_only = \"f\"\n" +
                rules_toml("rules", {"f1", "f2"}));
  dir.write("proj/pyproject.toml",
            "[tool.vorkel]\n"
            "rules-file = \"../conf/rules.toml\"\n"
            "exclude = [\"table/**\"]\n"
            "variables = { shared = \"from table\", table_only = \"t\" }\n" +
                rules_toml("tool.vorkel.rules", {"t1"}));
  // The rule file is found relative to the pyproject.toml, not the current directory.
  ScopedChdir elsewhere("/");
  Result<RuleFile> config = discover_config(dir / "proj");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(ids_of(*config), (std::vector<std::string>{"f1", "f2", "t1"}));
  EXPECT_EQ(config->exclude, (std::vector<std::string>{"table/**", "file/**"}));
  EXPECT_EQ(config->variables, (StringMap{{"file_only", "f"},
                                          {"shared", "from table"},
                                          {"table_only", "t"}}));
}

// The table defines no rules of its own; the rules read from its rules-file are enough to pass
// validation.
TEST(LoadPyProject, OnlyRulesFromTheRulesFilePassValidation) {
  TempDir dir;
  dir.write("rules.toml", rules_toml("rules", {"only"}));
  dir.write("pyproject.toml", "[tool.vorkel]\nrules-file = \"rules.toml\"\n");
  Result<RuleFile> config = load_rules_path(dir / "pyproject.toml");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(ids_of(*config), std::vector<std::string>{"only"});
}

// Each case rewrites the pyproject.toml with its rules-file and a table rule dup. Any rules-file
// whose last name is pyproject.toml is refused, even with a trailing slash. The absolute path to
// same.toml loads, but its dup then collides with the table's dup when the merged configuration is
// validated.
TEST(LoadPyProject, RulesFileFailures) {
  TempDir dir;
  dir.write("broken.toml", "[[rules]]\nid = \"x\"\n");
  dir.write("same.toml", rules_toml("rules", {"dup"}));
  dir.write("bytes.toml", "\xC3(");
  dir.mkdir("adir");
  std::string pyproject = dir / "pyproject.toml";
  struct Case {
    std::string rules_file, expected;
  } cases[] = {
      {"pyproject.toml", pyproject + ": rules-file must reference a standalone rule file"},
      {"other/missing/pyproject.toml",
       pyproject + ": rules-file must reference a standalone rule file"},
      {"/abs/pyproject.toml/", pyproject + ": rules-file must reference a standalone rule file"},
      {"missing.toml",
       "could not read " + dir.path() + "/missing.toml: No such file or directory (os error 2)"},
      {"adir", "could not read " + dir.path() + "/adir: Is a directory (os error 21)"},
      {"bytes.toml",
       "could not read " + dir.path() + "/bytes.toml: stream did not contain valid UTF-8"},
      {"broken.toml", "invalid rule file " + dir.path() +
                          "/broken.toml: TOML parse error at line 1, column 1\n"
                          "  |\n"
                          "1 | [[rules]]\n"
                          "  | ^^^^^^^^^\n"
                          "missing field `query`\n"},
      {dir / "same.toml", "duplicate rule ID `dup`"},
  };
  for (const Case& c : cases) {
    dir.write("pyproject.toml",
              "[tool.vorkel]\nrules-file = \"" + c.rules_file + "\"\n" +
                  rules_toml("tool.vorkel.rules", {"dup"}));
    Result<RuleFile> config = load_rules_path(pyproject);
    ASSERT_FALSE(config.ok()) << c.rules_file;
    EXPECT_EQ(config.error(), c.expected) << c.rules_file;
  }
}

// The directory part of a bare name is ".", so the rule file is looked for as ./r.toml and the
// message shows that path.
TEST(LoadPyProject, ABarePathResolvesAgainstTheCurrentDirectory) {
  TempDir dir;
  ScopedChdir inside(dir.path());
  dir.write("pyproject.toml", "[tool.vorkel]\nrules-file = \"r.toml\"\n");
  Result<RuleFile> config = load_rules_path("pyproject.toml");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "could not read ./r.toml: No such file or directory (os error 2)");

  dir.write("pyproject.toml", "[tool.other]\n");
  config = load_rules_path("pyproject.toml");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "pyproject.toml does not contain [tool.vorkel]");
}

// Any file not named pyproject.toml is read as a standalone rule file, with its rules-file
// ignored. under_table.toml therefore has no top-level rules and fails validation despite its
// [tool.vorkel] table.
TEST(LoadRulesPath, ReadsStandaloneFilesAndPyProjects) {
  TempDir dir;
  dir.write("rules.cfg", "rules-file = \"more.toml\"\n" + rules_toml("rules", {"a", "b"}));
  dir.write("pyproject.toml", vorkel_rules({"p"}));
  dir.write("nested/pyproject.toml", "[tool.black]\n");
  dir.write("under_table.toml", vorkel_rules({"x"}));
  dir.write("empty.toml", "");
  dir.write("bad.toml", "rules = 5\n");
  dir.write("latin1.toml", "# caf\xE9\n");
  struct Case {
    std::string path;
    std::vector<std::string> ids;  // when it loads
    std::string error;             // when it fails
  } cases[] = {
      {dir / "rules.cfg", {"a", "b"}, ""},  // any name; rules-file in it is ignored
      {dir / "pyproject.toml", {"p"}, ""},
      {dir / "nested/pyproject.toml", {}, dir / "nested/pyproject.toml does not contain [tool.vorkel]"},
      {dir / "under_table.toml", {}, "rule configuration must define at least one rule"},
      {dir / "empty.toml", {}, "rule configuration must define at least one rule"},
      {dir / "bad.toml", {},
       "invalid rule file " + (dir / "bad.toml") +
           ": TOML parse error at line 1, column 9\n"
           "  |\n"
           "1 | rules = 5\n"
           "  |         ^\n"
           "invalid type: integer `5`, expected a sequence\n"},
      {dir / "latin1.toml", {}, "could not read " + (dir / "latin1.toml") +
                                    ": stream did not contain valid UTF-8"},
      {dir / "missing/pyproject.toml", {},
       "could not read " + (dir / "missing/pyproject.toml") +
           ": No such file or directory (os error 2)"},
      {dir / "r\xFF.toml", {},
       "could not read " + (dir / "r\xEF\xBF\xBD.toml") + ": No such file or directory (os error 2)"},
  };
  // An empty expected error marks a case that must load; otherwise the exact message is compared.
  for (const Case& c : cases) {
    Result<RuleFile> config = load_rules_path(c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(config.ok()) << c.path << ": " << config.error();
      EXPECT_EQ(ids_of(*config), c.ids) << c.path;
    } else {
      ASSERT_FALSE(config.ok()) << c.path;
      EXPECT_EQ(config.error(), c.error) << c.path;
    }
  }
}

// The relative path passed in appears unchanged in the message, not made absolute.
TEST(LoadRulesPath, KeepsTheRelativePathAsWritten) {
  TempDir dir;
  dir.write("conf/bad.toml", "exclude = \"x\"\n");
  ScopedChdir inside(dir.path());
  Result<RuleFile> config = load_rules_path("conf/bad.toml");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(),
            "invalid rule file conf/bad.toml: TOML parse error at line 1, column 11\n"
            "  |\n"
            "1 | exclude = \"x\"\n"
            "  |           ^^^\n"
            "invalid type: string \"x\", expected a sequence\n");
}

// The file's name shown as lossy text, then the reader's TOML text as it stands.
TEST(InvalidRuleFileError, EmbedsTheTomlText) {
  TempDir dir;
  const std::string path = dir / "r\xFF.toml";
  // The test needs a file whose name is not valid UTF-8, and some file systems refuse to create
  // one.
  if (!test_files::can_create(path))
    GTEST_SKIP() << "the file system refuses names that are not UTF-8";
  const std::string text = "[[rules]]\nquery = \"call:f\"\nmessage = \"m\"\n";
  dir.write("r\xFF.toml", text);
  // The reader's own message for the same text forms the expected tail, so this test only pins the
  // prefix and the lossy rendering of the name.
  Result<RuleFile> read = rule_file_from_str(text);
  ASSERT_FALSE(read.ok());
  Result<RuleFile> config = load_rules_path(path);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(),
            "invalid rule file " + dir.path() + "/r\xEF\xBF\xBD.toml: " + read.error());
}

}  // namespace
}  // namespace vorkel
