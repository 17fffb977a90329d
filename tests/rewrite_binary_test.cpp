// End-to-end tests of what a rewrite (`find --replace`) does to files when the world does not
// hold still: a file saved again while the program runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;

// The report is written before any file is rewritten, so a slow reader of a long report
// holds the program between its scan and its rewrite. A file saved in that time is refused,
// not rewritten with edits computed for a text it no longer has; the rewrite stops there.
TEST(RewriteBinary, FileSavedWhileTheReportIsReadIsRefused) {
  BinaryRunner runner;
  // About 900 KB of report: more than the pipe, the program's output buffer and the test's
  // first read hold together, so the program is still writing it when the file is saved.
  const std::string call = "foo(\"" + std::string(200, 'x') + "\")";
  // Each line as long as before, so the old edits would fit and the result would parse.
  const std::string saved_line = "foo(1)  # " + std::string(call.size() - 10, 'y');
  std::string scanned, saved, report;
  for (int line = 1; line <= 4000; ++line) {
    scanned += call + "\n";
    saved += saved_line + "\n";
    report += "t/a.py:" + std::to_string(line) + ":1: " + call + "\n";
  }
  report += "t/b.py:1:1: foo(1)\n";
  runner.write_file("t/a.py", scanned);
  runner.write_file("t/b.py", "foo(1)\n");

  BinaryRequest request;
  request.args = {"find", "t", "call:foo", "--replace", "z()", "--change-label", "L"};
  request.on_output = [&] { runner.write_file("t/a.py", saved); };
  BinaryResult result = runner.run(request);
  // Compared whole, not shown: a difference would bury the other messages.
  EXPECT_TRUE(result.out == report) << "the report differs";
  EXPECT_EQ(result.err,
            "error: t/a.py has changed since it was scanned: its content is not the text that "
            "was scanned\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(runner.read_file("t/a.py") == saved) << "the saved text was not kept";
  EXPECT_EQ(runner.read_file("t/b.py"), "foo(1)\n");
}

}  // namespace
}  // namespace vorkel
