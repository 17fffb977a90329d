// End-to-end tests of the command line: help screens, the version line, usage errors,
// colour and the behaviour of standard output, as seen by a user of the built program.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryCase;
using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;
using testing::Files;
using testing::StreamMode;

// The full top-level help, compared byte for byte. It is expected on standard output with status 0
// for --help, -h and help, and on standard error with status 2 when no arguments are given. The
// colour test also uses it as the exact uncoloured text.
const std::string kTopHelp = R"(Structural search and rules for Python

Usage: vorkel <COMMAND>

Commands:
  find        Search Python files with one structural query
  check       Run configured rules, discovering [tool.vorkel] when --rules is omitted
  test-rules  Test configured valid and invalid rule examples
  help        Print this message or the help of the given subcommand(s)

Options:
  -h, --help     Print help
  -V, --version  Print version
)";

// Expected help for find, compared verbatim. The wrapped second line of the --unsafe-change
// description is part of the expected bytes, so a change in wording or wrap width must be copied
// here. --fail-on-match, <PATH> and <QUERY> carry no description.
const std::string kFindHelp = R"(Search Python files with one structural query

Usage: vorkel find [OPTIONS] <PATH> <QUERY>

Arguments:
  <PATH>
  <QUERY>

Options:
      --var <KEY=VALUE>              Query template variable, as KEY=VALUE. May be repeated
      --replace <REPLACE>            Replacement template to apply to each matched node
      --change-label <CHANGE_LABEL>  User-facing label describing the replacement
      --unsafe-change                Mark this replacement as unsafe; requires --allow-unsafe to
                                     apply
      --allow-unsafe                 Apply changes labelled unsafe
      --fail-on-match
      --include <INCLUDE>            Include matching relative paths. May be repeated
      --exclude <EXCLUDE>            Exclude matching relative paths. May be repeated
      --changed                      Search only Git files changed relative to HEAD
      --max-matches <MAX_MATCHES>    Stop after this many matches
      --no-cache                     Disable the on-disk file hash cache
      --num-workers <NUM_WORKERS>    Number of files to process concurrently [default: 1]
      --format <FORMAT>              [default: text] [possible values: text, json, jsonl, sarif]
  -q, --quiet                        Do not print individual findings
  -h, --help                         Print help
)";

// Expected help for check. Its option column is two characters narrower than find's, because
// find's longest entry (--change-label) is longer.
const std::string kCheckHelp = R"(Run configured rules, discovering [tool.vorkel] when --rules is omitted

Usage: vorkel check [OPTIONS] <PATH>

Arguments:
  <PATH>

Options:
  -r, --rules <RULES>
      --fix                        Apply rule changes after matching
      --allow-unsafe               Apply changes labelled unsafe
      --include <INCLUDE>          Include matching relative paths. May be repeated
      --exclude <EXCLUDE>          Exclude matching relative paths. May be repeated
      --changed                    Search only Git files changed relative to HEAD
      --max-matches <MAX_MATCHES>  Stop after this many matches
      --no-cache                   Disable the on-disk file hash cache
      --num-workers <NUM_WORKERS>  Number of files to process concurrently [default: 1]
      --format <FORMAT>            [default: text] [possible values: text, json, jsonl, sarif]
  -q, --quiet                      Do not print individual findings
  -h, --help                       Print help
)";

// Expected help for test-rules. Its only option beyond help is --rules.
const std::string kTestRulesHelp = R"(Test configured valid and invalid rule examples

Usage: vorkel test-rules [OPTIONS]

Options:
  -r, --rules <RULES>
  -h, --help           Print help
)";

const std::string kHelpHelp = R"(Print this message or the help of the given subcommand(s)

Usage: vorkel help [COMMAND]...

Arguments:
  [COMMAND]...  Print help for the subcommand(s)
)";

// The closing hint that every usage error in these tests ends with, whatever else comes before it.
const std::string kMore = "\nFor more information, try '--help'.\n";

// In each case the third field is the expected standard output, the fourth the expected standard
// error and the fifth the exit status. Only the call with no arguments goes to standard error,
// with status 2.
TEST(CliBinary, HelpScreensAndVersion) {
  // The case with -h after find's arguments shows that a help flag wins even after positional
  // arguments have already been given.
  const BinaryCase cases[] = {
      {"no arguments", {}, "", kTopHelp, 2},
      {"--help", {"--help"}, kTopHelp, "", 0},
      {"-h", {"-h"}, kTopHelp, "", 0},
      {"help", {"help"}, kTopHelp, "", 0},
      {"find --help", {"find", "--help"}, kFindHelp, "", 0},
      {"help find", {"help", "find"}, kFindHelp, "", 0},
      {"find -h after its arguments", {"find", ".", "q", "-h"}, kFindHelp, "", 0},
      {"check -h", {"check", "-h"}, kCheckHelp, "", 0},
      {"help check", {"help", "check"}, kCheckHelp, "", 0},
      {"test-rules --help", {"test-rules", "--help"}, kTestRulesHelp, "", 0},
      {"help test-rules", {"help", "test-rules"}, kTestRulesHelp, "", 0},
      {"help help", {"help", "help"}, kHelpHelp, "", 0},
      {"--version", {"--version"}, "vorkel 0.3.0\n", "", 0},
      {"-V", {"-V"}, "vorkel 0.3.0\n", "", 0},
  };
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// Every usage error here prints nothing on standard output and exits with status 2. Tip lines,
// usage lines and the kMore hint vary with the kind of error.
TEST(CliBinary, EachKindOfUsageError) {
  // The leading newline gives the blank line after a tip or error line. The usage line in the
  // missing-argument case instead omits [OPTIONS], and the --fix case names --fix, so it is not
  // shared there.
  const std::string find_usage = "\nUsage: vorkel find [OPTIONS] <PATH> <QUERY>\n";
  // The missing value, invalid value and value check cases show no usage line at all, only the
  // error and kMore. The num-workers case checks the message that comes from the value check, not
  // from parsing.
  const BinaryCase cases[] = {
      {"unexpected argument",
       {"find", ".", "q", "--quite"},
       "",
       "error: unexpected argument '--quite' found\n\n  tip: a similar argument exists: "
       "'--quiet'\n" + find_usage + kMore,
       2},
      {"unexpected argument taken for a value",
       {"find", "-x", "."},
       "",
       "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n" +
           find_usage + kMore,
       2},
      {"unrecognized subcommand",
       {"chek", "."},
       "",
       "error: unrecognized subcommand 'chek'\n\n  tip: a similar subcommand exists: 'check'\n\n"
       "Usage: vorkel <COMMAND>\n" + kMore,
       2},
      {"missing arguments",
       {"find", "."},
       "",
       "error: the following required arguments were not provided:\n  <QUERY>\n\n"
       "Usage: vorkel find <PATH> <QUERY>\n" + kMore,
       2},
      {"missing value",
       {"find", ".", "q", "--replace"},
       "",
       "error: a value is required for '--replace <REPLACE>' but none was supplied\n" + kMore,
       2},
      {"invalid value",
       {"check", ".", "--format", "Json"},
       "",
       "error: invalid value 'Json' for '--format <FORMAT>'\n"
       "  [possible values: text, json, jsonl, sarif]\n\n"
       "  tip: a similar value exists: 'json'\n" + kMore,
       2},
      {"value check failed",
       {"find", ".", "q", "--num-workers", "0"},
       "",
       "error: invalid value '0' for '--num-workers <NUM_WORKERS>': num-workers must be a "
       "positive integer\n" + kMore,
       2},
      {"repeated argument",
       {"check", ".", "-q", "--quiet"},
       "",
       "error: the argument '--quiet' cannot be used multiple times\n\n"
       "Usage: vorkel check [OPTIONS] <PATH>\n" + kMore,
       2},
      {"value for a flag",
       {"check", ".", "--fix=yes"},
       "",
       "error: unexpected value 'yes' for '--fix' found; no more were expected\n\n"
       "Usage: vorkel check --fix <PATH>\n" + kMore,
       2},
      {"invalid UTF-8",
       {"find", ".", "call:\xff"},
       "",
       "error: invalid UTF-8 was detected in one or more arguments\n" + find_usage + kMore,
       2},
  };
  for (const BinaryCase& c : cases) testing::expect_binary_case(c);
}

// argv0 sets the program name that the process sees, while the binary started stays the same.
TEST(CliBinary, UsageLinesNameTheProgramFileButTheVersionDoesNot) {
  BinaryRunner runner;
  BinaryRequest request;
  request.argv0 = "/opt/somewhere/vk";
  request.args = {"check"};
  // Only the last path component of argv0 appears: "/opt/somewhere/vk" gives "Usage: vk check
  // <PATH>".
  BinaryResult result = runner.run(request);
  EXPECT_EQ(result.err,
            "error: the following required arguments were not provided:\n  <PATH>\n\n"
            "Usage: vk check <PATH>\n" + kMore)
      << result;

  // The request still carries argv0 "/opt/somewhere/vk", yet the version line keeps the fixed
  // name.
  request.args = {"--version"};
  EXPECT_EQ(runner.run(request).out, "vorkel 0.3.0\n");

  // Started through a link under another name.
  std::filesystem::create_symlink(VORKEL_BINARY, runner.path("vlink"));
  // The link lives in the runner's directory. The name shown then comes from the link, "vlink",
  // and not from the file it points at.
  request.argv0 = runner.path("vlink");
  request.args = {"--help"};
  EXPECT_NE(runner.run(request).out.find("\nUsage: vlink <COMMAND>\n"), std::string::npos);
}

TEST(CliBinary, ColourFollowsTheEnvironmentAndTheTerminal) {
  const std::string coloured_usage = "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvorkel\x1b[0m <COMMAND>";
  // In each case the environment is given whole, so a variable such as TERM is present only where
  // listed. coloured is the expected outcome for both runs.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    StreamMode mode;
    bool coloured;
  } cases[] = {
      {"pipe", {{"TERM", "xterm"}}, StreamMode::Pipe, false},
      {"pipe, forced", {{"CLICOLOR_FORCE", "1"}}, StreamMode::Pipe, true},
      {"pipe, forced but refused", {{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, StreamMode::Pipe,
       false},
      {"terminal", {{"TERM", "xterm"}}, StreamMode::Terminal, true},
      {"terminal, dumb", {{"TERM", "dumb"}}, StreamMode::Terminal, false},
      {"terminal, no TERM", {}, StreamMode::Terminal, false},
      {"terminal, dumb in CI", {{"TERM", "dumb"}, {"CI", "true"}}, StreamMode::Terminal, true},
      {"terminal, CLICOLOR 0", {{"TERM", "xterm"}, {"CLICOLOR", "0"}}, StreamMode::Terminal,
       false},
      {"terminal, refused", {{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}},
       StreamMode::Terminal, false},
  };
  // One runner serves every case. Each iteration builds fresh requests, so no environment carries
  // over from one case to the next.
  BinaryRunner runner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Help goes to standard output, the call without arguments to standard error.
    BinaryRequest help;
    help.args = {"--help"};
    help.env = c.env;
    help.stdout_mode = c.mode;
    BinaryResult result = runner.run(help);
    EXPECT_EQ(result.status, 0);
    // The check only looks for the coloured usage line. The exact text is compared only when no
    // colour is expected.
    EXPECT_EQ(result.out.find(coloured_usage) != std::string::npos, c.coloured) << result;
    if (!c.coloured) {
      // An uncoloured run must match kTopHelp exactly, which rules out any stray escape sequence.
      EXPECT_EQ(result.out, kTopHelp);
    }

    BinaryRequest bare;
    bare.env = c.env;
    // The stream under test is standard error here, since that is where the bare call writes.
    bare.stderr_mode = c.mode;
    result = runner.run(bare);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.find(coloured_usage) != std::string::npos, c.coloured) << result;
  }
}

// CLICOLOR_FORCE must add escape sequences even when standard output is a regular file. The
// expected text is compared byte for byte, headings and flags included.
TEST(CliBinary, ForcedColourReachesAFile) {
  BinaryRunner runner;
  BinaryRequest request;
  request.args = {"help", "test-rules"};
  request.env = {{"CLICOLOR_FORCE", "1"}};
  request.stdout_file = runner.path("help.txt");
  BinaryResult result = runner.run(request);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runner.read_file("help.txt"),
            "Test configured valid and invalid rule examples\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvorkel test-rules\x1b[0m [OPTIONS]\n\n"
            "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
            "  \x1b[1m-r\x1b[0m, \x1b[1m--rules\x1b[0m <RULES>\n"
            "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m           Print help\n");
}

// With standard output in ClosedPipe mode, the run must not end by a signal, must exit with status
// 0 and must print nothing on standard error.
TEST(CliBinary, ClosedStandardOutputEndsQuietly) {
  BinaryRunner runner;
  BinaryRequest request;
  request.args = {"help", "find"};
  request.stdout_mode = StreamMode::ClosedPipe;
  BinaryResult result = runner.run(request);
  EXPECT_EQ(result.signal, 0) << result;
  EXPECT_EQ(result.status, 0) << result;
  EXPECT_EQ(result.err, "");
}

// Writes to /dev/full fail with "No space left on device". The test is skipped where that device
// is absent.
TEST(CliBinary, UnwritableStandardOutputIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  BinaryRunner runner;
  BinaryRequest request;
  request.args = {"--help"};
  request.stdout_file = "/dev/full";
  BinaryResult result = runner.run(request);
  // A failed write to standard output is a runtime error: status 2 and one line carrying the OS
  // message and its code 28.
  EXPECT_EQ(result.status, 2) << result;
  EXPECT_EQ(result.err,
            "error: could not write to standard output: No space left on device (os error 28)\n");
}

// A small project for the runs under resource limits: one rule with a change, files with
// findings, rule examples.
const Files kProject = {
    {"pyproject.toml",
     "[tool.vorkel]\n"
     "[[tool.vorkel.rules]]\n"
     "id = \"requests-timeout\"\n"
     "query = \"call:requests.get AND NOT argument:timeout:* AND argument:0:$url\"\n"
     "message = \"requests.get without a timeout\"\n"
     "change = { label = \"add a timeout\", replace = \"requests.get($url, timeout=10)\" }\n"
     "valid = [\"import requests\\nrequests.get(u, timeout=5)\"]\n"
     "invalid = [\"import requests\\nrequests.get(u)\"]\n"},
    {"pkg/a.py", "import requests\n\ndef f(u):\n    print(u)\n    return requests.get(u)\n"},
    {"pkg/b.py", "import requests as r\nclass C:\n    def m(self):\n        r.get(\"x\")\n"},
};

// Every kind of run works on a 128 KiB main thread stack (ulimit -s 128) as it does on the
// usual 8 MiB: the same output, status and files. The commands run in turn on one project, so
// later ones read the caches that earlier ones wrote and see the files they rewrote.
TEST(CliBinary, RunsOnASmallMainStack) {
  // Usage errors, a bad query ("call:("), a missing rules file, a fix and a replacement are all in
  // the list, so failure paths run on the small stack too. The last find looks for the log calls
  // that the replacement just before it wrote.
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"help", "find"},
      {"find"},
      {"find", "pkg", "call:print"},
      {"find", "pkg", "call:print"},
      {"find", "pkg", "call:print", "--format", "sarif"},
      {"find", "pkg", "call:("},
      {"check", "pkg"},
      {"check", "pkg", "--format", "jsonl"},
      {"check", "pkg", "--rules", "missing.toml"},
      {"test-rules"},
      {"check", "pkg", "--fix"},
      {"find", "pkg", "call:print AND argument:0:$u", "--replace", "log($u)", "--change-label",
       "log"},
      {"find", "pkg", "call:log"},
  };
  // Each runner has its own copy of the project, so both go through the same sequence of state.
  // The unlimited run of each step gives the expected result.
  BinaryRunner usual, small;
  usual.write_files(kProject);
  small.write_files(kProject);
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    BinaryRequest request;
    request.args = args;
    BinaryResult expected = usual.run(request);
    // 128 * 1024 = 131072 bytes. The limit is set only after the usual run, so it applies to the
    // small runner alone.
    request.resource_limits = {{RLIMIT_STACK, 128 * 1024}};
    BinaryResult result = small.run(request);
    // A run that overflows its stack would end by a signal, not with the expected status.
    EXPECT_EQ(result.signal, 0) << result;
    EXPECT_EQ(result.status, expected.status) << result;
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
  }
  // The files are compared only after all commands, so they show the combined effect of the fix
  // and the replacement.
  for (const char* file : {"pkg/a.py", "pkg/b.py"}) {
    EXPECT_EQ(small.read_file(file), usual.read_file(file)) << file;
  }
  // The rewrites did happen, so the runs above covered them.
  EXPECT_NE(small.read_file("pkg/a.py"), kProject.at("pkg/a.py"));
}

// A file of `size` bytes that takes next to no room on disk; false where the file system
// keeps no holes.
bool make_sparse_file(const BinaryRunner& runner, const std::string& relative, uint64_t size) {
  // The file is created empty and then extended by resize_file. The error_code form reports
  // failure instead of throwing.
  runner.write_file(relative, "");
  std::error_code error;
  std::filesystem::resize_file(runner.path(relative), size, error);
  struct stat info;
  // st_blocks counts 512-byte units. For 1 GiB the file must occupy less than 64 MiB, so a file
  // system that fills in the zeros gives false.
  return !error && stat(runner.path(relative).c_str(), &info) == 0 &&
         uint64_t(info.st_blocks) * 512 < size / 16;
}

// Reserves text.size() * times once: "1," ten million times is 20,000,000 bytes in a single
// allocation.
std::string repeated(std::string_view text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// An allocation that fails, on the main thread or on a worker, ends the run with one error
// line and status 2 instead of an abort, and nothing is written: no report, no cache, no
// rewritten file. A worker's failure is that file's error, so the first error in file order
// still decides.
TEST(CliBinary, OutOfMemoryEndsTheRunWithOneErrorLine) {
  // These runs depend on a failed allocation being reported by the program itself, which this
  // build cannot do.
  if (testing::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit any address-space limit, "
                    "and it ends the process on a failed allocation instead of throwing";
  }
  // Far more than the address space allowed below: reading the file's text must fail. The
  // limit leaves room to start, run three workers and parse the small files beside it.
  const uint64_t huge = uint64_t{1} << 30;
  // 128 MiB of address space against a 1 GiB file, one eighth of its size, so reading the whole
  // text cannot succeed.
  const uint64_t address_space = uint64_t{128} << 20;
  const std::string out_of_memory = "error: out of memory\n";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Files files;            // beside kProject
    // huge_file is made sparse after the other files are written. An empty name means no huge file
    // for that case.
    std::string huge_file;  // made sparse, `huge` bytes; none when empty
    std::string err;
  };
  // File order explains the last two cases: pkg/0.py sorts before pkg/huge.py, so its syntax error
  // is reported, while pkg/z.py sorts after it, so the out-of-memory error comes first.
  const Case cases[] = {
      {"on a worker, among several, before any file is rewritten",
       {"find", "pkg", "call:requests.get AND argument:0:$u", "--replace", "g($u)",
        "--change-label", "drop", "--num-workers", "3"},
       {},
       "pkg/huge.py",
       out_of_memory},
      {"before any file is fixed", {"check", "pkg", "--fix"}, {}, "pkg/huge.py", out_of_memory},
      {"on the main thread, reading the rules",
       {"check", "pkg", "--rules", "huge.toml"},
       {},
       "huge.toml",
       out_of_memory},
      // The text fits; the parsed document of ten million numbers does not.
      {"on the main thread, parsing the rules",
       {"check", "pkg", "--rules", "many.toml"},
       {{"many.toml", "x = [" + repeated("1,", 10'000'000) + "]\n"}},
       "",
       out_of_memory},
      {"after an error earlier in file order",
       {"find", "pkg", "call:print"},
       {{"pkg/0.py", "def (\n"}},
       "pkg/huge.py",
       "error: pkg/0.py:1:1: invalid Python syntax: def (\n"},
      {"before an error later in file order",
       {"find", "pkg", "call:print"},
       {{"pkg/z.py", "def (\n"}},
       "pkg/huge.py",
       out_of_memory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRunner runner;
    runner.write_files(kProject);
    runner.write_files(c.files);
    // GTEST_SKIP returns from the whole test, so one file system without holes skips every
    // remaining case.
    if (!c.huge_file.empty() && !make_sparse_file(runner, c.huge_file, huge)) {
      GTEST_SKIP() << "the temporary directory's file system keeps no sparse files";
    }
    BinaryRequest request;
    request.args = c.args;
    // RLIMIT_AS caps the child's total address space, which makes large allocations fail.
    request.resource_limits = {{RLIMIT_AS, address_space}};
    BinaryResult result = runner.run(request);
    EXPECT_EQ(result.signal, 0) << result;
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    // No cache file may be left in pkg, even though the small files were read before the failure.
    EXPECT_FALSE(std::filesystem::exists(runner.path("pkg/.vorkel-cache.json")));
    // a.py contains requests.get(u), which the first case's query and the rule's change both
    // match. It must still hold its original text, showing that no rewrite was written.
    EXPECT_EQ(runner.read_file("pkg/a.py"), kProject.at("pkg/a.py"));
  }
}

}  // namespace
}  // namespace vorkel
