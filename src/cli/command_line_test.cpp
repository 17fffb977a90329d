/*
 * Tests the whole road from process arguments to a typed `Cli` or a `ParserExit`. Accepted cases
 * are compared with a complete expected `Cli`, so a field set by mistake fails them. Refused cases
 * check the stream, the exit status and the exact text, plain and coloured. Together they pin down
 * the syntax: attached and separate values, short clusters, `--`, repeats, empty and non-UTF-8
 * values per check, typo tips, and which of help, version or error wins.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

// A fixed program path makes every usage line read `vorkel`.
std::vector<std::string> argv_of(std::vector<std::string> words) {
  words.insert(words.begin(), "vorkel");
  return words;
}

// On an unexpected exit the failure shows the parser's text, and the empty `Cli` returned makes
// the caller's comparison fail as well.
Cli parse_ok(const std::vector<std::string>& words) {
  auto outcome = parse_command_line(argv_of(words));
  if (auto* exit = std::get_if<ParserExit>(&outcome)) {
    ADD_FAILURE() << "parse failed:\n" << exit->text.plain_text();
    return Cli{};
  }
  return std::get<Cli>(outcome);
}

ParserExit parse_exit(const std::vector<std::string>& words) {
  auto outcome = parse_command_line(argv_of(words));
  if (auto* exit = std::get_if<ParserExit>(&outcome)) return *exit;
  ADD_FAILURE() << "parse unexpectedly succeeded";
  return ParserExit{};
}

// Every field other than the positionals keeps its default, as a command line without options
// leaves it.
CliCommand::Find find_of(std::string path, std::string query) {
  CliCommand::Find find;
  find.path = std::move(path);
  find.query = std::move(query);
  return find;
}

CliCommand::Check check_of(std::string path) {
  CliCommand::Check check;
  check.path = std::move(path);
  return check;
}

TEST(CommandLineParser, FindOptionsAndSyntax) {
  struct Case {
    std::vector<std::string> words;
    CliCommand::Find expected;
  };
  std::vector<Case> cases;
  // The minimal call: two positionals and nothing else set.
  cases.push_back({{"find", ".", "call:x"}, find_of(".", "call:x")});
  {
    // Options before, between and after the positionals; both value forms.
    auto f = find_of("src", "call:x");
    f.output.format = OutputFormat::Json;
    f.output.quiet = true;
    f.search.num_workers = 4;
    f.search.max_matches = 0;
    // Traced: `--format json` and `-q` come before PATH `src`, and `--num-workers=+4` is read as 4
    // despite its plus sign. `--max-matches 0` gives 0, which max-matches allows while num-workers
    // refuses it.
    cases.push_back({{"find", "--format", "json", "src", "-q", "--num-workers=+4", "call:x",
                      "--max-matches", "0"},
                     f});
  }
  {
    // List options keep command-line order and never split at commas.
    auto f = find_of(".", "q");
    // Each --var splits at its first `=`, so `b=2=3` gives (b, "2=3") and `--var=a=` gives (a,
    // ""); the repeated key b keeps both entries.
    f.variables = {{"b", "2=3"}, {"a", ""}, {"b", "x"}};
    f.search.include = {"a/**,b", "c.py"};
    f.search.exclude = {"x"};
    cases.push_back({{"find", ".", "q", "--var", "b=2=3", "--var=a=", "--include", "a/**,b",
                      "--exclude=x", "--include=c.py", "--var", "b=x"},
                     f});
  }
  {
    auto f = find_of(".", "q");
    // An attached empty value (`--replace=`) and an empty separate word (`--change-label ""`) both
    // give "" rather than nullopt. Text-checked values accept emptiness, while Path and Choice
    // values refuse it in the error cases.
    f.replace = "";
    f.change_label = "";
    f.unsafe_change = f.allow_unsafe = f.fail_on_match = true;
    f.search.changed = f.search.no_cache = true;
    cases.push_back({{"find", ".", "q", "--replace=", "--change-label", "", "--unsafe-change",
                      "--allow-unsafe", "--fail-on-match", "--changed", "--no-cache"},
                     f});
  }
  // "--" ends option recognition: a query may begin with a hyphen.
  cases.push_back({{"find", ".", "--", "-call:x"}, find_of(".", "-call:x")});
  // After `--`, `-p` and `--format` are plain words and fill PATH and QUERY in turn.
  cases.push_back({{"find", "--", "-p", "--format"}, find_of("-p", "--format")});
  // A lone hyphen is a value; an empty query is the query parser's business.
  cases.push_back({{"find", "-", ""}, find_of("-", "")});
  // A path is any bytes.
  cases.push_back({{"find", "dir\xff", "q"}, find_of("dir\xff", "q")});
  {
    // A value may itself start with "-" when attached.
    auto f = find_of(".", "q");
    f.replace = "-x";
    f.change_label = "--y";
    cases.push_back({{"find", ".", "q", "--replace=-x", "--change-label=--y"}, f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(parse_ok(c.words), Cli{CliCommand{c.expected}});
  }
}

// Short `-r` takes its value attached (`-rr.toml`), after `=`, or as the next word. In a cluster
// such as `-qr`, letters are flags up to `r`, whose value is the rest of the word or, if nothing
// is left, the next word. `--rules -` shows a lone hyphen is a value, and bare `test-rules` is
// valid because --rules is optional.
TEST(CommandLineParser, CheckAndTestRulesShortForms) {
  struct Case {
    std::vector<std::string> words;
    CliCommand expected;
  };
  auto with_rules = [](std::string path, std::string rules, bool quiet) {
    auto c = check_of(std::move(path));
    c.rules = std::move(rules);
    c.output.quiet = quiet;
    return c;
  };
  auto check_fix = check_of(".");
  // `--fix` and `--allow-unsafe` may sit on either side of PATH, and both set their fields.
  check_fix.fix = check_fix.allow_unsafe = true;
  check_fix.output.format = OutputFormat::Sarif;
  const Case cases[] = {
      {{"check", "."}, {check_of(".")}},
      {{"check", ".", "-r", "r.toml"}, {with_rules(".", "r.toml", false)}},
      {{"check", "-rr.toml", "."}, {with_rules(".", "r.toml", false)}},
      {{"check", "-r=r.toml", "."}, {with_rules(".", "r.toml", false)}},
      {{"check", "--rules", "-", "."}, {with_rules(".", "-", false)}},
      {{"check", "-qr", "r.toml", "."}, {with_rules(".", "r.toml", true)}},
      {{"check", "-qrr.toml", "."}, {with_rules(".", "r.toml", true)}},
      {{"check", ".", "--rules=\xfe.toml"}, {with_rules(".", "\xfe.toml", false)}},
      {{"check", "--fix", ".", "--allow-unsafe", "--format=sarif"}, {check_fix}},
      {{"test-rules"}, {CliCommand::TestRules{}}},
      {{"test-rules", "-r", "x.toml"}, {CliCommand::TestRules{"x.toml"}}},
      {{"test-rules", "--rules=x.toml"}, {CliCommand::TestRules{"x.toml"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(parse_ok(c.words), Cli{c.expected});
  }
}

// Help, version, and usage errors: stream, status and the exact text without colour.
TEST(CommandLineParser, UsageErrorsAndTheirTexts) {
  // The closing hint of every usage error; each expected text is assembled from these pieces, so a
  // case spells out only what differs.
  const std::string more = "\nFor more information, try '--help'.\n";
  // Usage lines with `[OPTIONS]`, as shown when no option was accepted before the error; the
  // `--frmat` case shows accepted options taking its place.
  const std::string find_usage = "\nUsage: vorkel find [OPTIONS] <PATH> <QUERY>\n";
  const std::string check_usage = "\nUsage: vorkel check [OPTIONS] <PATH>\n";
  const std::string top_usage = "\nUsage: vorkel <COMMAND>\n";
  // Appended to each error about a missing or invalid --format value.
  const std::string formats = "  [possible values: text, json, jsonl, sarif]\n";
  // Worked cases: `chek` draws a subcommand tip but `FIND` draws none, as names match
  // case-sensitively. `--version`, `-V` and `-r` are unknown inside `find`, and in `-qx` only the
  // unknown letter is named. A missing value prints no usage line, and an option word such as
  // `--quiet` is never taken as that value. `18446744073709551616` is one more than the largest
  // uint64_t. `-qq` counts as a repeat, flags refuse `=value`, and invalid UTF-8 in a query,
  // include pattern or number is refused before any value check.
  struct Case {
    std::vector<std::string> words;
    // Expected plain text: an `error:` line, an optional `tip:`, an optional usage line and the
    // closing hint; a non-UTF-8 byte in a refused value is shown as U+FFFD.
    std::string text;
  } cases[] = {
      {{"chek"},
       "error: unrecognized subcommand 'chek'\n\n  tip: a similar subcommand exists: 'check'\n" +
           top_usage + more},
      {{"frobnicate"}, "error: unrecognized subcommand 'frobnicate'\n" + top_usage + more},
      {{"FIND"}, "error: unrecognized subcommand 'FIND'\n" + top_usage + more},
      {{"-x"}, "error: unexpected argument '-x' found\n" + top_usage + more},
      // A word after "--" at the top level still names the subcommand.
      {{"--", "nope"}, "error: unrecognized subcommand 'nope'\n" + top_usage + more},
      {{"help", "nope"}, "error: unrecognized subcommand 'nope'\n" + top_usage + more},
      {{"help", "find", "check"}, "error: unrecognized subcommand 'check'\n" + find_usage + more},
      {{"--versio", "check"},
       "error: unexpected argument '--versio' found\n\n  tip: a similar argument exists: "
       "'--version'\n" + top_usage + more},
      // Nothing similar at the top level: the option of the subcommand named later.
      {{"--quite", "x", "check", "find"},
       "error: unexpected argument '--quite' found\n\n  tip: 'check --quiet' exists\n" +
           top_usage + more},
      {{"--quite"}, "error: unexpected argument '--quite' found\n" + top_usage + more},
      {{"find", ".", "q", "--quite"},
       "error: unexpected argument '--quite' found\n\n  tip: a similar argument exists: "
       "'--quiet'\n" + find_usage + more},
      {{"find", "--bogus=1", ".", "q"},
       "error: unexpected argument '--bogus' found\n\n  tip: to pass '--bogus' as a value, use "
       "'-- --bogus'\n" + find_usage + more},
      // Accepted options take the place of [OPTIONS] in the usage line.
      {{"find", "-q", "--format", "json", "--frmat", "json"},
       "error: unexpected argument '--frmat' found\n\n  tip: a similar argument exists: "
       "'--format'\n\nUsage: vorkel find --quiet --format <FORMAT> <PATH> <QUERY>\n" + more},
      {{"find", "--version"},
       "error: unexpected argument '--version' found\n\n  tip: to pass '--version' as a value, "
       "use '-- --version'\n" + find_usage + more},
      {{"find", ".", "-V"},
       "error: unexpected argument '-V' found\n\n  tip: to pass '-V' as a value, use '-- -V'\n" +
           find_usage + more},
      {{"find", ".", "-r", "x"},
       "error: unexpected argument '-r' found\n\n  tip: to pass '-r' as a value, use '-- -r'\n" +
           find_usage + more},
      {{"check", "-qx", "."},
       "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n" +
           check_usage + more},
      {{"test-rules", "-q"},
       "error: unexpected argument '-q' found\n\nUsage: vorkel test-rules [OPTIONS]\n" + more},
      {{"test-rules", "extra"},
       "error: unexpected argument 'extra' found\n\nUsage: vorkel test-rules [OPTIONS]\n" + more},
      {{"find", ".", "q", "extra"}, "error: unexpected argument 'extra' found\n" + find_usage + more},
      {{"find", ".", "q", "--", "-x"}, "error: unexpected argument '-x' found\n" + find_usage + more},
      {{"find"},
       "error: the following required arguments were not provided:\n  <PATH>\n  <QUERY>\n\n"
       "Usage: vorkel find <PATH> <QUERY>\n" + more},
      {{"find", "."},
       "error: the following required arguments were not provided:\n  <QUERY>\n\n"
       "Usage: vorkel find <PATH> <QUERY>\n" + more},
      {{"check", "--no-cache"},
       "error: the following required arguments were not provided:\n  <PATH>\n\n"
       "Usage: vorkel check --no-cache <PATH>\n" + more},
      {{"find", ".", "q", "--replace"},
       "error: a value is required for '--replace <REPLACE>' but none was supplied\n" + more},
      // An option word where the value was due leaves the option without one.
      {{"find", ".", "q", "--replace", "--quiet"},
       "error: a value is required for '--replace <REPLACE>' but none was supplied\n" + more},
      {{"check", ".", "-r", "-q"},
       "error: a value is required for '--rules <RULES>' but none was supplied\n" + more},
      {{"find", ".", "q", "--format"},
       "error: a value is required for '--format <FORMAT>' but none was supplied\n" + formats +
           more},
      {{"find", ".", "q", "--format="},
       "error: a value is required for '--format <FORMAT>' but none was supplied\n" + formats +
           more},
      {{"find", "", "q"}, "error: a value is required for '<PATH>' but none was supplied\n" + more},
      {{"check", ".", "--rules="},
       "error: a value is required for '--rules <RULES>' but none was supplied\n" + more},
      {{"find", ".", "q", "--format", "JSON"},
       "error: invalid value 'JSON' for '--format <FORMAT>'\n" + formats + more},
      {{"find", ".", "q", "--format", "jsn"},
       "error: invalid value 'jsn' for '--format <FORMAT>'\n" + formats +
           "\n  tip: a similar value exists: 'json'\n" + more},
      {{"find", ".", "q", "--format=js\xffn"},
       "error: invalid value 'js\uFFFDn' for '--format <FORMAT>'\n" + formats +
           "\n  tip: a similar value exists: 'json'\n" + more},
      {{"find", ".", "q", "--num-workers", "0"},
       "error: invalid value '0' for '--num-workers <NUM_WORKERS>': num-workers must be a "
       "positive integer\n" + more},
      {{"check", ".", "--num-workers="},
       "error: invalid value '' for '--num-workers <NUM_WORKERS>': num-workers must be a "
       "positive integer\n" + more},
      {{"find", ".", "q", "--max-matches=-1"},
       "error: invalid value '-1' for '--max-matches <MAX_MATCHES>': invalid digit found in "
       "string\n" + more},
      {{"find", ".", "q", "--max-matches", ""},
       "error: invalid value '' for '--max-matches <MAX_MATCHES>': cannot parse integer from "
       "empty string\n" + more},
      {{"check", ".", "--max-matches=18446744073709551616"},
       "error: invalid value '18446744073709551616' for '--max-matches <MAX_MATCHES>': number "
       "too large to fit in target type\n" + more},
      {{"find", ".", "q", "--var", "x"},
       "error: invalid value 'x' for '--var <KEY=VALUE>': variables must use KEY=VALUE\n" + more},
      {{"find", ".", "q", "--var==v"},
       "error: invalid value '=v' for '--var <KEY=VALUE>': invalid variable name ``\n" + more},
      {{"check", ".", "--quiet", "-q"},
       "error: the argument '--quiet' cannot be used multiple times\n" + check_usage + more},
      {{"check", ".", "-qq"},
       "error: the argument '--quiet' cannot be used multiple times\n" + check_usage + more},
      {{"find", ".", "q", "--format", "json", "--format=text"},
       "error: the argument '--format <FORMAT>' cannot be used multiple times\n" + find_usage +
           more},
      {{"test-rules", "-r", "a", "--rules", "b"},
       "error: the argument '--rules <RULES>' cannot be used multiple times\n\n"
       "Usage: vorkel test-rules [OPTIONS]\n" + more},
      {{"check", ".", "--fix=yes"},
       "error: unexpected value 'yes' for '--fix' found; no more were expected\n\n"
       "Usage: vorkel check --fix <PATH>\n" + more},
      {{"check", "-q=1", "."},
       "error: unexpected value '1' for '--quiet' found; no more were expected\n\n"
       "Usage: vorkel check --quiet <PATH>\n" + more},
      {{"find", ".", "q\xff"},
       "error: invalid UTF-8 was detected in one or more arguments\n" + find_usage + more},
      {{"find", ".", "q", "--include", "\xc3"},
       "error: invalid UTF-8 was detected in one or more arguments\n" + find_usage + more},
      {{"find", ".", "q", "--num-workers=\xff"},
       "error: invalid UTF-8 was detected in one or more arguments\n" + find_usage + more},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ParserExit exit = parse_exit(c.words);
    // Every usage error goes to stderr with status 2, whatever its kind.
    EXPECT_EQ(exit.stream, StreamId::Err);
    EXPECT_EQ(exit.status, 2);
    // plain_text drops the styles, so only words are compared here; the styled form is tested
    // separately.
    EXPECT_EQ(exit.text.plain_text(), c.text);
  }
}

// The words are scanned left to right, and the first help, version or error decides. Help met
// before missing positionals still prints help, `-h --bogus` prints help, `-V --help` prints the
// version and `-hV` prints help. An error met before the help word is reported instead.
TEST(CommandLineParser, FirstSituationFromTheLeftWins) {
  struct Case {
    std::vector<std::string> words;
    StreamId stream;
    int status;
    std::string starts_with;
  } cases[] = {
      // Help reached before the missing arguments are noticed.
      {{"find", "--help"}, StreamId::Out, 0, "Search Python files"},
      {{"find", "-h", "--bogus"}, StreamId::Out, 0, "Search Python files"},
      {{"check", "-qh"}, StreamId::Out, 0, "Run configured rules"},
      {{"--help", "find"}, StreamId::Out, 0, "Structural search"},
      {{"-V", "--help"}, StreamId::Out, 0, "vorkel 0.3.0\n"},
      {{"-hV"}, StreamId::Out, 0, "Structural search"},
      {{"help"}, StreamId::Out, 0, "Structural search"},
      {{"help", "test-rules"}, StreamId::Out, 0, "Test configured"},
      // An error met before the help word is reported instead.
      {{"find", "--bogus", "--help"}, StreamId::Err, 2, "error: unexpected argument '--bogus'"},
      {{"find", "--num-workers", "0", "--help"}, StreamId::Err, 2, "error: invalid value '0'"},
      {{"find", "--replace", "--help"}, StreamId::Err, 2, "error: a value is required"},
      {{"--help=yes"}, StreamId::Err, 2, "error: unexpected value 'yes' for '--help'"},
      {{"help", "--help"}, StreamId::Err, 2, "error: unrecognized subcommand '--help'"},
      // No subcommand at all.
      {{"--"}, StreamId::Err, 2, "Structural search"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    // `help --help` fails because the word after `help` names a subcommand, and a lone `--` gives
    // the top-level help as an error, as no arguments do.
    ParserExit exit = parse_exit(c.words);
    EXPECT_EQ(exit.stream, c.stream);
    EXPECT_EQ(exit.status, c.status);
    // Only the opening words are compared, which is enough to tell help, version and error apart.
    EXPECT_TRUE(exit.text.plain_text().starts_with(c.starts_with)) << exit.text.plain_text();
  }
}

TEST(CommandLineParser, NoArgumentsIsTheTopLevelHelpAsAnError) {
  // The usage line names `vk`, the last component of the program path.
  auto outcome = parse_command_line({"/usr/local/bin/vk"});
  ASSERT_TRUE(std::holds_alternative<ParserExit>(outcome));
  const ParserExit& exit = std::get<ParserExit>(outcome);
  EXPECT_EQ(exit.stream, StreamId::Err);
  EXPECT_EQ(exit.status, 2);
  ParserExit asked = std::get<ParserExit>(parse_command_line({"/usr/local/bin/vk", "--help"}));
  EXPECT_EQ(asked.stream, StreamId::Out);
  EXPECT_EQ(asked.status, 0);
  // Same text as `--help`; only the stream and the status differ.
  EXPECT_EQ(exit.text.plain_text(), asked.text.plain_text());
  EXPECT_NE(exit.text.plain_text().find("Usage: vk <COMMAND>\n"), std::string::npos);
}

TEST(CommandLineParser, ProgramNameIsTheLastPathComponent) {
  // A missing PATH shows the usage line with `vk`, the last path component.
  ParserExit exit = std::get<ParserExit>(parse_command_line({"/x/vk", "check"}));
  EXPECT_NE(exit.text.plain_text().find("Usage: vk check <PATH>\n"), std::string::npos);
  // The version line names the command, never the file.
  ParserExit version = std::get<ParserExit>(parse_command_line({"/x/vk", "--version"}));
  EXPECT_EQ(version.text.plain_text(), "vorkel 0.3.0\n");
}

TEST(CommandLineParser, ErrorsCarryStylesForColouredStreams) {
  ParserExit exit = parse_exit({"chek"});
  // `error:` is bold red, the refused word yellow, `tip:` and the suggestion green, `Usage:` bold
  // and underlined, and the program name and `--help` bold.
  EXPECT_EQ(exit.text.render(true),
            "\x1b[1m\x1b[31merror:\x1b[0m unrecognized subcommand '\x1b[33mchek\x1b[0m'\n\n"
            "  \x1b[32mtip:\x1b[0m a similar subcommand exists: '\x1b[32mcheck\x1b[0m'\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvorkel\x1b[0m <COMMAND>\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");
}

}  // namespace
}  // namespace vorkel
