#include "base/os/child_process.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorkel
