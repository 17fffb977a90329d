#include "rewrite/edits_by_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/content_hash.h"
#include "base/text.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// No scanned texts to compare with: each file is checked only for the edits' ranges.
const ScannedHashes kNoHashes;

using test_files::contents;
using test_files::TempDir;

const std::string kSource = "foo(aaaa)\n#########\ny = 1\n";

// Two paths that reach real/a.py; `first` comes first in path-component order.
struct Layout {
  const char* what;
  void (*make)(const TempDir&);
  std::string first;
  std::string second;
};

const Layout kLayouts[] = {
    {"a link to its directory", [](const TempDir& dir) { dir.symlink("real", "link"); },
     "link/a.py", "real/a.py"},
    {"a link beside it", [](const TempDir& dir) { dir.symlink("a.py", "real/b.py"); },
     "real/a.py", "real/b.py"},
    {"a second hard link",
     [](const TempDir& dir) {
       ASSERT_EQ(::link((dir / "real/a.py").c_str(), (dir / "real/b.py").c_str()), 0);
     },
     "real/a.py", "real/b.py"},
    // Messages show its name as text.
    {"a link to its directory whose name is not UTF-8",
     [](const TempDir& dir) { dir.symlink("real", "l\xff"); }, "l\xff/a.py", "real/a.py"},
};

struct Case {
  const char* what;
  std::vector<Edit> first_edits;
  std::vector<Edit> second_edits;
  std::string second_scanned;  // the text the scan read under the second path
  std::string now;             // the file's text at the rewrite
  uint64_t applied;
  std::string want;   // the text afterwards, when the rewrite succeeds
  std::string error;  // "{1}" and "{2}" stand for the two paths
};

// The paths of one file are one file to the rewrite: one read, one check, one write, whatever
// the kind of link between them.
TEST(ApplyEditsByFile, PathsThatReachOneFileAreRewrittenOnce) {
  const Case cases[] = {
      {"the same edit under both paths is written once", {{"z", 0, 9}}, {{"z", 0, 9}},
       kSource, kSource, 1, "z\n#########\ny = 1\n", ""},
      {"different edits under the two paths are written together", {{"z", 0, 9}},
       {{"x", 24, 25}, {"z", 0, 9}}, kSource, kSource, 2, "z\n#########\ny = x\n", ""},
      {"different edits that overlap", {{"z", 0, 9}}, {{"w", 0, 3}}, kSource, kSource, 0, "",
       "{1} has overlapping changes at bytes 0..9 and 0..3"},
      {"the two scans read different texts", {{"z", 0, 9}}, {{"z", 0, 9}},
       "foo(aaaa)\n#########\ny = 2\n", kSource, 0, "",
       "{1} has changed since it was scanned: it was scanned with another text as {2}"},
      {"the file changed after both scans", {{"z", 0, 9}}, {{"z", 0, 9}}, kSource,
       "foo(a)\n#########\ny = 1\n", 0, "",
       "{1} has changed since it was scanned: its content is not the text that was scanned"},
  };
  for (const Layout& layout : kLayouts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layout.what) + ": " + c.what);
      TempDir dir;
      if (!is_valid_utf8(layout.first) && !test_files::can_create(dir / "\xff")) {
        // This file system refuses names that are not UTF-8.
        continue;
      }
      dir.write("real/a.py", c.now);
      layout.make(dir);
      std::string first = dir / layout.first, second = dir / layout.second;
      EditsByFile edits = {{first, c.first_edits}, {second, c.second_edits}};
      ScannedHashes scanned = {{first, content_hash(kSource)},
                               {second, content_hash(c.second_scanned)}};

      Result<uint64_t> applied = apply_edits_by_file(edits, scanned);
      if (c.error.empty()) {
        ASSERT_TRUE(applied.ok()) << applied.error();
        EXPECT_EQ(*applied, c.applied);
        EXPECT_EQ(contents(dir / "real/a.py"), c.want);
      } else {
        ASSERT_FALSE(applied.ok());
        std::string want = c.error;
        want.replace(want.find("{1}"), 3, lossy_utf8(first));
        if (size_t at = want.find("{2}"); at != std::string::npos)
          want.replace(at, 3, lossy_utf8(second));
        EXPECT_EQ(applied.error(), want);
        EXPECT_EQ(contents(dir / "real/a.py"), c.now);
      }
      EXPECT_EQ(contents(second), contents(first));
    }
  }
}

// The file takes the place of its first path: rewritten before m.py here, although its other
// path comes after m.py, so m.py's failure finds it rewritten.
TEST(ApplyEditsByFile, FileIsRewrittenAtThePlaceOfItsFirstPath) {
  TempDir dir;
  dir.write("real/a.py", kSource);
  dir.write("m.py", kSource);
  dir.symlink("real", "link");
  EditsByFile edits = {
      {dir / "real/a.py", {{"z", 0, 9}}},
      {dir / "m.py", {{"z", 0, 9}, {"w", 0, 3}}},
      {dir / "link/a.py", {{"z", 0, 9}}},
  };
  Result<uint64_t> applied = apply_edits_by_file(edits, kNoHashes);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(), dir / "m.py" + " has overlapping changes at bytes 0..9 and 0..3");
  EXPECT_EQ(contents(dir / "real/a.py"), "z\n#########\ny = 1\n");
  EXPECT_EQ(contents(dir / "m.py"), kSource);
}

// Within one path two edits alike are still two changes of one place.
TEST(ApplyEditsByFile, EditsAlikeUnderOnePathStillOverlap) {
  TempDir dir;
  dir.write("real/a.py", kSource);
  dir.symlink("real", "link");
  EditsByFile edits = {
      {dir / "link/a.py", {{"z", 0, 9}}},
      {dir / "real/a.py", {{"z", 0, 9}, {"z", 0, 9}}},
  };
  Result<uint64_t> applied = apply_edits_by_file(edits, kNoHashes);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error(),
            dir / "link/a.py" + " has overlapping changes at bytes 0..9 and 0..9");
  EXPECT_EQ(contents(dir / "real/a.py"), kSource);
}

}  // namespace
}  // namespace vorkel
