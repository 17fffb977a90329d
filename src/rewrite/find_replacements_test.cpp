#include "rewrite/find_replacements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// No scanned texts to compare with: each file is checked only for the edits' ranges.
const ScannedHashes kNoHashes;

using test_files::contents;
using test_files::TempDir;

// A finding over the first occurrence of `matched` in `source` (at or after `from`), as the
// scan of `source` would have produced it.
Finding finding_at(const std::string& path, const std::string& source, const std::string& matched,
                   StringMap captures = {}, size_t from = 0) {
  size_t start = source.find(matched, from);
  EXPECT_NE(start, std::string::npos) << matched;
  Finding f;
  f.path = lossy_utf8(path);
  if (f.path != path) f.listed_path = path;
  f.line = 1;
  f.column = start + 1;
  f.text = matched;
  f.start_byte = start;
  f.end_byte = start + matched.size();
  f.captures = std::move(captures);
  return f;
}

Change change(std::string replace, ChangeSafety safety = ChangeSafety::Safe,
              std::string label = "rename") {
  return Change{std::move(label), std::move(replace), safety};
}

const std::string kSource = "old(1)\nold(2)\nold(3)\n";

struct SafetyCase {
  const char* what;
  ChangeSafety safety;
  bool allow_unsafe;
  std::string replace;
  ApplyCounts want;
  std::string want_text;
};

// Each finding is expanded with its own captures, falling back to the variables; an unsafe
// change that is not allowed is counted and never expanded, so a template that would fail
// does not matter then.
TEST(ApplyReplacements, SafetyDecidesBetweenApplyingAndSkipping) {
  const SafetyCase cases[] = {
      {"safe", ChangeSafety::Safe, false, "$fn($arg)", {3, 0},
       "new(1)\nnew(2)\nnew(3)\n"},
      {"safe with allow", ChangeSafety::Safe, true, "$fn($arg)", {3, 0},
       "new(1)\nnew(2)\nnew(3)\n"},
      {"unsafe allowed", ChangeSafety::Unsafe, true, "$fn($arg)", {3, 0},
       "new(1)\nnew(2)\nnew(3)\n"},
      {"unsafe not allowed", ChangeSafety::Unsafe, false, "$fn($arg)", {0, 3}, kSource},
      {"unsafe not allowed, undefined variable", ChangeSafety::Unsafe, false, "$nowhere",
       {0, 3}, kSource},
  };
  for (const SafetyCase& c : cases) {
    TempDir dir;
    dir.write("m.py", kSource);
    std::string path = dir / "m.py";
    std::vector<Finding> findings = {
        finding_at(path, kSource, "old(1)", {{"arg", "1"}}),
        finding_at(path, kSource, "old(2)", {{"arg", "2"}}),
        finding_at(path, kSource, "old(3)", {{"arg", "3"}}),
    };
    Result<ApplyCounts> counts = apply_replacements(
        findings, c.allow_unsafe, change(c.replace, c.safety), {{"fn", "new"}}, kNoHashes);
    ASSERT_TRUE(counts.ok()) << c.what << ": " << counts.error();
    EXPECT_EQ(counts->applied, c.want.applied) << c.what;
    EXPECT_EQ(counts->skipped, c.want.skipped) << c.what;
    EXPECT_EQ(contents(path), c.want_text) << c.what;
  }
}

TEST(ApplyReplacements, LabelIsTestedOnlyWhenThereIsSomethingToChange) {
  // Nothing to change: no label test, no file read.
  for (const char* label : {"", " \t\u3000"}) {
    Result<ApplyCounts> none =
        apply_replacements({}, false, change("x", ChangeSafety::Safe, label), {}, kNoHashes);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(*none, (ApplyCounts{0, 0}));
  }

  TempDir dir;
  dir.write("m.py", kSource);
  std::string path = dir / "m.py";
  std::vector<Finding> findings = {finding_at(path, kSource, "old(1)")};
  for (ChangeSafety safety : {ChangeSafety::Safe, ChangeSafety::Unsafe}) {
    for (const char* label : {"", "  ", "\u00a0\n"}) {
      Result<ApplyCounts> counts =
          apply_replacements(findings, false, change("x", safety, label), {}, kNoHashes);
      ASSERT_FALSE(counts.ok()) << "label [" << label << "]";
      EXPECT_EQ(counts.error(), "change labels cannot be empty");
    }
  }
  EXPECT_EQ(contents(path), kSource);
}

// Every template is expanded before the first file is written, so a failure at a late
// finding leaves even the earliest file untouched.
TEST(ApplyReplacements, TemplateFailureLeavesEveryFileUnchanged) {
  TempDir dir;
  std::vector<std::string> paths;
  std::vector<Finding> findings;
  for (const char* name : {"a.py", "b.py", "c.py"}) {
    dir.write(name, kSource);
    paths.push_back(dir / name);
  }
  findings.push_back(finding_at(paths[0], kSource, "old(1)", {{"x", "1"}}));
  findings.push_back(finding_at(paths[1], kSource, "old(2)", {{"x", "2"}}));
  findings.push_back(finding_at(paths[2], kSource, "old(3)"));

  Result<ApplyCounts> counts = apply_replacements(findings, false, change("f($x)"), {}, kNoHashes);
  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error(), "replacement variable `$x` is not defined");
  for (const std::string& path : paths) EXPECT_EQ(contents(path), kSource) << path;
}

// Files are rewritten in the order of file discovery (component by component: d/x.py, then
// d-x.py, then d.py; byte order would put d/x.py last) and the first failing file ends the
// rewrite: the files before it stay rewritten, the files after it are not touched.
TEST(ApplyReplacements, RewritesInComponentOrderAndStopsAtTheFirstFailure) {
  TempDir dir;
  const std::string nested_source = "f(g(1))\n";
  dir.write("d/x.py", kSource);
  dir.write("d-x.py", nested_source);
  dir.write("d.py", kSource);
  std::string first = dir / "d/x.py", failing = dir / "d-x.py", last = dir / "d.py";

  // Listed in neither order on purpose: the order of the findings does not decide.
  std::vector<Finding> findings = {
      finding_at(last, kSource, "old(1)"),
      finding_at(failing, nested_source, "g(1)"),
      finding_at(first, kSource, "old(2)"),
      finding_at(failing, nested_source, "f(g(1))"),
      finding_at(first, kSource, "old(3)"),
  };
  Result<ApplyCounts> counts = apply_replacements(findings, false, change("done()"), {}, kNoHashes);
  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error(), failing + " has overlapping changes at bytes 0..7 and 2..6");
  EXPECT_EQ(contents(first), "old(1)\ndone()\ndone()\n");
  EXPECT_EQ(contents(failing), nested_source);
  EXPECT_EQ(contents(last), kSource);

  // Without the failing file every file is rewritten and every edit counted.
  findings.erase(findings.begin() + 3);
  findings.erase(findings.begin() + 1);
  dir.write("d/x.py", kSource);
  counts = apply_replacements(findings, false, change("done()"), {}, kNoHashes);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(*counts, (ApplyCounts{3, 0}));
  EXPECT_EQ(contents(first), "old(1)\ndone()\ndone()\n");
  EXPECT_EQ(contents(last), "done()\nold(2)\nold(3)\n");
}

// A later file that cannot be read fails after the earlier ones were written, and its
// message comes back unchanged.
TEST(ApplyReplacements, FileErrorsComeBackUnchanged) {
  TempDir dir;
  dir.write("a.py", kSource);
  std::string written = dir / "a.py", missing = dir / "b.py";
  std::vector<Finding> findings = {
      finding_at(missing, kSource, "old(1)"),
      finding_at(written, kSource, "old(1)"),
  };
  Result<ApplyCounts> counts = apply_replacements(findings, false, change("new(0)"), {}, kNoHashes);
  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error(),
            "could not read " + missing + ": No such file or directory (os error 2)");
  EXPECT_EQ(contents(written), "new(0)\nold(2)\nold(3)\n");

  // A replacement that breaks the syntax: the message of the new text, the file unchanged.
  dir.write("a.py", kSource);
  findings = {finding_at(written, kSource, "old(2)")};
  counts = apply_replacements(findings, false, change("old(("), {}, kNoHashes);
  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error(), written + ":2:1: invalid Python syntax: old((");
  EXPECT_EQ(contents(written), kSource);
}

// A name that is not UTF-8 shows as its replacement character, which another file may carry
// for real. Each finding still rewrites the file it was found in, and the messages show the
// name as text.
TEST(ApplyReplacements, FilesThatShowAlikeAreRewrittenEachUnderItsOwnPath) {
  TempDir dir;
  std::string raw = dir / "x\xff.py", spelled = dir / "x\xef\xbf\xbd.py";
  if (!test_files::can_create(raw))
    GTEST_SKIP() << "this file system refuses names that are not UTF-8";
  dir.write("x\xff.py", kSource);
  dir.write("x\xef\xbf\xbd.py", kSource);
  std::vector<Finding> findings = {
      finding_at(spelled, kSource, "old(2)"),
      finding_at(raw, kSource, "old(1)"),
  };
  ASSERT_EQ(findings[0].path, findings[1].path);
  Result<ApplyCounts> counts = apply_replacements(findings, false, change("new(0)"), {}, kNoHashes);
  ASSERT_TRUE(counts.ok()) << counts.error();
  EXPECT_EQ(*counts, (ApplyCounts{2, 0}));
  EXPECT_EQ(contents(raw), "new(0)\nold(2)\nold(3)\n");
  EXPECT_EQ(contents(spelled), "old(1)\nnew(0)\nold(3)\n");

  dir.write("x\xff.py", kSource);
  findings = {finding_at(raw, kSource, "old(3)")};
  counts = apply_replacements(findings, false, change("old(("), {}, kNoHashes);
  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error(), spelled + ":3:1: invalid Python syntax: old((");
  EXPECT_EQ(contents(raw), kSource);
  EXPECT_EQ(contents(spelled), "old(1)\nnew(0)\nold(3)\n");
}

}  // namespace
}  // namespace vorkel
