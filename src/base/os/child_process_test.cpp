#include "base/os/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

#include "child_step.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

Result<ChildOutput> shell(const std::string& script, const std::string& directory = ".") {
  return run_child_process("sh", {"-c", script}, directory);
}

TEST(ChildProcess, CapturesBothStreamsSeparately) {
  Result<ChildOutput> result = shell("printf out; printf err >&2; printf ' more'");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->out, "out more");
  EXPECT_EQ(result->err, "err");
}

TEST(ChildProcess, LargeOutputOnBothStreamsDoesNotStall) {
  // Far more than a pipe holds, written to standard error first: a reader that waited on
  // standard output alone would never see the end.
  Result<ChildOutput> result =
      shell("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000000 /dev/zero >&2");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->out.size(), 2000000u);
  EXPECT_EQ(result->err.size(), 4000000u);
}

TEST(ChildProcess, RunsInItsWorkingDirectoryWithEmptyInput) {
  test_files::TempDir dir;
  char* before = getcwd(nullptr, 0);
  // `cat` ends at once only when its standard input is empty.
  Result<ChildOutput> result = shell("cat; pwd -P", dir.path());
  ASSERT_TRUE(result.ok()) << result.error();
  char* real = realpath(dir.path().c_str(), nullptr);
  EXPECT_EQ(result->out, std::string(real) + "\n");
  char* after = getcwd(nullptr, 0);
  EXPECT_STREQ(before, after);
  free(before);
  free(real);
  free(after);
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
  Result<ChildOutput> result =
      run_child_process("printf", {"%s|", "a b", "$HOME", "'q'", "*", ""}, ".");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->out, "a b|$HOME|'q'|*||");
}

TEST(ChildProcess, FailureStatusesAreNotSuccess) {
  struct Case {
    std::string script;
    bool success;
  } cases[] = {{"exit 0", true}, {"exit 1", false}, {"exit 128", false}, {"kill -9 $$", false}};
  for (const Case& c : cases) {
    Result<ChildOutput> result = shell(c.script);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->success, c.success) << c.script;
  }
}

TEST(ChildProcess, StartFailuresGiveTheSystemError) {
  Result<ChildOutput> result = run_child_process("vorkel-no-such-program", {}, ".");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");

  test_files::TempDir dir;
  result = run_child_process("sh", {"-c", "true"}, dir / "missing");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

// The tool ignores SIGPIPE and SIGXFSZ; a child it starts must not inherit that, or a git
// past the file size limit or writing into a closed pipe would go on instead of stopping.
TEST(ChildProcess, IgnoredSignalsComeBackToTheirDefault) {
  Status step = testing::in_child_process([]() -> Status {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // SigIgn is the mask of ignored signals in hexadecimal; bit n-1 stands for signal n.
    Result<ChildOutput> result = shell("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status");
    if (!result.ok()) return fail(result.error());
    unsigned long long ignored = std::stoull(result->out, nullptr, 16);
    for (int signal : {SIGPIPE, SIGXFSZ}) {
      if (ignored & (1ull << (signal - 1)))
        return fail("signal " + std::to_string(signal) + " is still ignored");
    }
    return {};
  });
  EXPECT_TRUE(step.ok()) << step.error();
}

}  // namespace
}  // namespace vorkel
