/*
 * Tests parse_arguments on small definitions. One test checks the program name that the
 * no-argument help shows for different first arguments. A fixture gives every argument a reader
 * that logs each value it receives, so tests can check the order of reads and how a reader's
 * refusal is reported.
 */
#include "cli/args/command_line_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace vorkel {
namespace {

// The name that the usage line of a call without arguments shows.
std::string usage_name(const std::string& first_argument) {
  // A tool without arguments of its own; only with_parser_arguments supplies help, version and the
  // help subcommand.
  CommandDefinition tool;
  tool.name = "tool";
  tool = with_parser_arguments(std::move(tool));
  // Only the program path is passed, so the parser always takes the no-argument path and prints
  // help with a usage line.
  std::optional<ParserExit> exit = parse_arguments(tool, {first_argument});
  if (!exit) return "<parsed>";
  const std::string text = exit->text.plain_text(), usage = "Usage: ";
  size_t start = text.find(usage);
  if (start == std::string::npos) return "<no usage line in: " + text + ">";
  start += usage.size();
  // The name is the text after "Usage: " up to the first space or newline.
  return text.substr(start, text.find_first_of(" \n", start) - start);
}

TEST(CommandLineParser, ProgramNameIsTheLastPathComponent) {
  struct Case {
    std::string argv0, name;
  } cases[] = {
      {"vorkel", "vorkel"},
      {"/opt/tools/vk", "vk"},
      {"./bin/vk-2", "vk-2"},
      {"bin/vk/", "vk"},
      {"bin/vk/.", "vk"},
      {"", "vorkel"},
      {"/", "vorkel"},
      {"bin/..", "vorkel"},
      {"bin/v\xffk", "vorkel"},
  };
  for (const Case& c : cases) EXPECT_EQ(usage_name(c.argv0), c.name) << c.argv0;
}

// A definition whose readers note every value they are handed; `--level` refuses "high"
// and `--mode` refuses its own default.
class ReaderTable : public testing::Test {
 protected:
  ReaderTable() {
    CommandDefinition run;
    run.name = "run";
    // The entered callback writes to the same log, so its place relative to the reads is checked
    // too.
    run.entered = [this] { log.push_back("entered"); };
    run.args = {
        positional("NAME", ValueCheck::Text, noting("name")),
        option(ArgKind::List, "tag", "TAG", ValueCheck::Text, "", noting("tag")),
        with_default(with_possible_values(option(ArgKind::Value, "level", "LEVEL",
                                                 ValueCheck::Choice, "", noting("level")),
                                          {"low", "high"}),
                     "low"),
        with_default(option(ArgKind::Value, "mode", "MODE", ValueCheck::Text, "", noting("mode")),
                     "bad"),
        flag("dry", "", noting("dry")),
    };
    tool.name = "tool";
    tool.subcommands.push_back(std::move(run));
    tool = with_parser_arguments(std::move(tool));
  }

  // Every reader refuses "high" and "bad" whatever argument it serves, which lets a test make any
  // argument fail; other values are logged as "name=value".
  ValueReader noting(std::string name) {
    return [this, name](std::string_view value) -> Status {
      if (value == "high" || value == "bad") return fail(name + " refuses " + std::string(value));
      log.push_back(name + "=" + std::string(value));
      return Status();
    };
  }

  std::optional<ParserExit> parse(std::vector<std::string> words) {
    // The program path comes first, as parse_arguments expects.
    words.insert(words.begin(), "tool");
    return parse_arguments(tool, words);
  }

  CommandDefinition tool;
  std::vector<std::string> log;
};

TEST_F(ReaderTable, EachValueIsReadOnceInCommandLineOrder) {
  // tag is read twice, once per occurrence, dry is read with the empty value, and mode's default
  // "bad" is never read because mode was given.
  EXPECT_FALSE(parse({"run", "--tag", "b", "--mode=m", "x", "--dry", "--tag=a"}));
  // The default of an option not given is read after everything typed.
  EXPECT_EQ(log, (std::vector<std::string>{"entered", "tag=b", "mode=m", "name=x", "dry=",
                                           "tag=a", "level=low"}));
}

TEST_F(ReaderTable, AReadersRefusalIsAValueCheckError) {
  const std::string more = "\nFor more information, try '--help'.\n";
  struct Case {
    std::vector<std::string> words;
    std::string text;
  } cases[] = {
      {{"run", "x", "--level", "high", "--mode=m"},
       "error: invalid value 'high' for '--level <LEVEL>': level refuses high\n" + more},
      // A default goes through the reader as a typed value does.
      {{"run", "x"}, "error: invalid value 'bad' for '--mode <MODE>': mode refuses bad\n" + more},
      // The parser's own check comes first: the reader never sees a value outside the choice.
      {{"run", "x", "--level", "mid"},
       "error: invalid value 'mid' for '--level <LEVEL>'\n  [possible values: low, high]\n" +
           more},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::optional<ParserExit> exit = parse(c.words);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 2);
    EXPECT_EQ(exit->text.plain_text(), c.text);
  }
}

}  // namespace
}  // namespace vorkel
