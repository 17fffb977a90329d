/*
 * Checks that `test-rules` without `--rules` reports a removed current directory as an error
 * message and writes nothing to either stream.
 */
#include "cli/test_rules_command.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "temp_dir.h"

namespace vorkel {
namespace {

// The current directory is process-wide, so the test puts it back before it ends.
TEST(TestRulesCommand, ACurrentDirectoryThatIsGoneIsAnError) {
  std::string previous(4096, '\0');
  ASSERT_NE(::getcwd(previous.data(), previous.size()), nullptr);
  std::string gone;
  {
    test_files::TempDir temp;
    gone = temp / "gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    // Removing the directory the process is in makes the next `getcwd` fail with ENOENT.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    std::ostringstream out, err;
    Result<int> status = run_test_rules_command(TestRulesCommand{}, out, err);
    // Goes back before any assertion can return early, so a failure cannot leave the process in a
    // removed directory.
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(),
              "could not determine current directory: No such file or directory (os error 2)");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace vorkel
