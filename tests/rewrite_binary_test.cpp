// End-to-end tests of what a rewrite (`find --replace`, `check --fix`) does to files when the
// world does not hold still: a file saved again while the program runs, two runs rewriting one
// file at once, the program killed half-way, a file size limit; and files whose names show
// alike.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;
using testing::Files;

// The report is written before any file is rewritten, so a slow reader of a long report
// holds the program between its scan and its rewrite. A file saved in that time is refused,
// not rewritten with edits computed for a text it no longer has, and so is a FIFO put in its
// place (not waited on); the rewrite stops there.
TEST(RewriteBinary, FileChangedWhileTheReportIsReadIsRefused) {
  // About 900 KB of report: more than the pipe, the program's output buffer and the test's
  // first read hold together, so the program is still writing it when the file is changed.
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

  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "replaced by a FIFO" : "saved");
    BinaryRunner runner;
    runner.write_file("t/a.py", scanned);
    runner.write_file("t/b.py", "foo(1)\n");
    const std::string changed = runner.path("t/a.py");
    BinaryRequest request;
    request.args = {"find", "t", "call:foo", "--replace", "z()", "--change-label", "L"};
    request.on_output = [&] {
      if (fifo) {
        EXPECT_EQ(::unlink(changed.c_str()), 0);
        EXPECT_EQ(::mkfifo(changed.c_str(), 0644), 0);
      } else {
        runner.write_file("t/a.py", saved);
      }
    };
    BinaryResult result = runner.run(request);
    // Compared whole, not shown: a difference would bury the other messages.
    EXPECT_TRUE(result.out == report) << "the report differs";
    EXPECT_EQ(result.err,
              "error: t/a.py has changed since it was scanned: its content is not the text that "
              "was scanned\n");
    EXPECT_EQ(result.status, 2);
    if (fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(changed));
    } else {
      EXPECT_TRUE(runner.read_file("t/a.py") == saved) << "the saved text was not kept";
    }
    EXPECT_EQ(runner.read_file("t/b.py"), "foo(1)\n");
  }
}

// A name that is not UTF-8 shows with U+FFFD in place of its bytes, as a file may really be
// called. Each finding is still rewritten in the file it was found in.
TEST(RewriteBinary, FilesThatShowAlikeAreEachRewrittenInPlaceOfTheirOwn) {
  const std::string raw = "t/x\xff.py", spelled = "t/x\xef\xbf\xbd.py";
  const std::string applied = "applied 1 change(s); skipped 0 unsafe change(s)\n";
  const std::string applied_two = "applied 2 change(s); skipped 0 unsafe change(s)\n";
  const std::string found = spelled + ":1:1: print(1)\n";
  const std::string checked = spelled + ":1:1: [warning/p] m: print(1)\n";
  struct Case {
    const char* what;
    bool look_alike;  // the spelled-out name is there too
    std::vector<std::string> args;
    std::string out;
    int status;
    bool spelled_rewritten;
  };
  const std::vector<std::string> replace = {"call:print", "--replace", "log(1)",
                                            "--change-label", "l"};
  auto find = [&](const std::string& path) {
    std::vector<std::string> args = {"find", path};
    args.insert(args.end(), replace.begin(), replace.end());
    return args;
  };
  const Case cases[] = {
      {"alone", false, find(raw), found + applied, 0, false},
      {"beside its look-alike", true, find(raw), found + applied, 0, false},
      {"both found", true, find("t"), found + found + applied_two, 0, true},
      {"both fixed", true, {"check", "t", "--fix"}, checked + checked + applied_two, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRunner runner;
    if (!test_files::can_create(runner.path("x\xff")))
      GTEST_SKIP() << "this file system refuses names that are not UTF-8";
    runner.write_file("pyproject.toml", R"toml([tool.vorkel]
[[tool.vorkel.rules]]
id = "p"
query = "call:print"
message = "m"
change = { label = "l", replace = "log(1)" }
)toml");
    runner.write_file(raw, "print(1)\n");
    if (c.look_alike) runner.write_file(spelled, "print(1)\n");
    BinaryResult result = runner.run(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(runner.read_file(raw), "log(1)\n");
    if (c.look_alike) {
      EXPECT_EQ(runner.read_file(spelled), c.spelled_rewritten ? "log(1)\n" : "print(1)\n");
    }
  }
}

// Two runs rewriting one file at once: the second to take the file's lock reads the first
// one's text. It finds its own scan out of date and refuses, or it scanned after the first
// one wrote and applies its change on top; never does one change silently undo the other.
TEST(RewriteBinary, TwoRunsAtOnceNeverLoseAChangeUnnoticed) {
  struct Run {
    std::vector<std::string> args;
    std::string change;  // what its rewrite puts in the file
  };
  const Run runs[] = {
      {{"find", "f.py", "call:print AND argument:0:$x", "--replace", "log($x)",
        "--change-label", "a"},
       "log(a)"},
      {{"find", "f.py", "call:input AND argument:0:$x", "--replace", "ask($x)",
        "--change-label", "b"},
       "ask(b)"},
  };
  const std::string refused =
      "error: f.py has changed since it was scanned: its content is not the text that was "
      "scanned\n";
  BinaryRunner runner;
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    runner.write_file("f.py", "print(a)\ninput(b)\n");
    BinaryResult results[2];
    std::thread other([&] { results[1] = runner.run(runs[1].args); });
    results[0] = runner.run(runs[0].args);
    other.join();
    std::string final_text = runner.read_file("f.py");
    int applied = 0;
    for (int i = 0; i < 2; ++i) {
      const BinaryResult& result = results[i];
      bool kept = final_text.find(runs[i].change) != std::string::npos;
      if (result.status == 0) {
        ++applied;
        EXPECT_TRUE(result.out.ends_with("applied 1 change(s); skipped 0 unsafe change(s)\n"))
            << result;
        EXPECT_TRUE(kept) << "run " << i << " reported its change, which is lost:\n"
                          << final_text << result;
      } else {
        EXPECT_EQ(result.status, 2) << result;
        EXPECT_EQ(result.err, refused) << result;
        EXPECT_FALSE(kept) << result;
      }
    }
    EXPECT_GE(applied, 1) << "neither run rewrote the file";
  }
}

// A rewrite killed at any moment leaves every file whole, with its old text or its new one,
// never a part. SIGKILL may leave a temporary file beside it; Ctrl-C (SIGINT) leaves none, and
// ends the run as it would have at once, only after the file being written is whole. Where
// the kills land depends on the machine (they are spread over the length of a whole run
// measured first, each signal in turn); what is asserted does not.
TEST(RewriteBinary, KilledRewriteLeavesEveryFileOldOrNew) {
  constexpr int kFiles = 40;
  constexpr int kKills = 8;
  const int signals[] = {SIGKILL, SIGINT};
  Files old_tree, new_tree;
  for (int i = 0; i < kFiles; ++i) {
    std::string old_text, new_text;
    for (int line = 0; line < 200; ++line) {
      old_text += "foo(" + std::to_string(i) + ", " + std::to_string(line) + ")\n";
      new_text += "bar()\n";
    }
    std::string name = "t/m" + std::to_string(i) + ".py";
    old_tree[name] = old_text;
    new_tree[name] = new_text;
  }
  BinaryRequest request;
  request.args = {"find", "t", "call:foo", "--replace", "bar()", "--change-label", "L", "-q"};

  auto started = std::chrono::steady_clock::now();
  {
    BinaryRunner runner;
    runner.write_files(old_tree);
    BinaryResult whole = runner.run(request);
    ASSERT_EQ(whole.status, 0) << whole;
    for (const auto& [name, text] : new_tree) ASSERT_EQ(runner.read_file(name), text) << name;
  }
  auto length = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);

  for (int kill = 1; kill <= kKills; ++kill) {
    request.kill_signal = signals[kill % std::size(signals)];
    SCOPED_TRACE("signal " + std::to_string(request.kill_signal) + " after " +
                 std::to_string(kill) + "/" + std::to_string(kKills + 1) + " of a run");
    BinaryRunner runner;
    runner.write_files(old_tree);
    request.kill_after = length * kill / (kKills + 1);
    BinaryResult result = runner.run(request);
    EXPECT_TRUE(result.signal == request.kill_signal || result.status == 0) << result;
    for (const auto& [name, text] : old_tree) {
      std::string now = runner.read_file(name);
      EXPECT_TRUE(now == text || now == new_tree.at(name)) << name << " is neither old nor new";
    }
    for (const auto& entry : std::filesystem::directory_iterator(runner.path("t"))) {
      std::string name = entry.path().filename().string();
      bool temporary = name.starts_with(".") && name.ends_with(".tmp");
      EXPECT_TRUE(old_tree.count("t/" + name) == 1 || (temporary && request.kill_signal == SIGKILL))
          << name;
    }
  }
}

// Past the file size limit (ulimit -f) a rewrite fails as any failed write does, not killed
// by SIGXFSZ, whether the file is replaced through a temporary file or written in place
// (another hard link): the file keeps its old content and no temporary file is left.
TEST(RewriteBinary, FileSizeLimitFailsTheWriteAndKeepsTheFile) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced through a temporary file");
    BinaryRunner runner;
    runner.write_file("t/a.py", "foo(1)\n");
    std::vector<std::string> names = {"a.py"};
    if (linked) {
      ASSERT_EQ(::link(runner.path("t/a.py").c_str(), runner.path("t/a.link").c_str()), 0);
      names = {"a.link", "a.py"};
    }
    BinaryRequest request;
    const std::string replacement = "bar('" + std::string(4096, 'x') + "')";
    request.args = {"find",           "t", "call:foo", "--replace", replacement,
                    "--change-label", "L", "-q",       "--no-cache"};
    request.resource_limits = {{RLIMIT_FSIZE, 1024}};
    BinaryResult result = runner.run(request);
    EXPECT_EQ(result.err, "error: could not write t/a.py: File too large (os error 27)\n");
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_EQ(runner.read_file("t/a.py"), "foo(1)\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(runner.path("t")))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names);
  }
}

}  // namespace
}  // namespace vorkel
