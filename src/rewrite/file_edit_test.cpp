#include "rewrite/file_edit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/content_hash.h"
#include "open_files.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::contents;
using test_files::TempDir;

struct Applied {
  const char* what;
  std::string source;
  std::vector<Edit> edits;  // in the order the caller appends them
  std::string want;
};

TEST(ApplyFileEdits, RewritesTheFile) {
  const Applied cases[] = {
      {"out of order", "a = 1\nb = 2\n", {{"20", 10, 11}, {"10", 4, 5}}, "a = 10\nb = 20\n"},
      {"touching ranges", "ab = 1\n", {{"y", 1, 2}, {"x", 0, 1}}, "xy = 1\n"},
      {"deletion", "a = 1\nb = 2\n", {{"", 6, 12}}, "a = 1\n"},
      {"growing and shrinking", "f(aaaa, b)\n", {{"x", 2, 6}, {"bbbbbbbb", 8, 9}},
       "f(x, bbbbbbbb)\n"},
      {"insertions at one place keep their order", "pass\n",
       {{"a = 1\n", 0, 0}, {"b = 2\n", 0, 0}}, "a = 1\nb = 2\npass\n"},
      {"insertion where a replacement starts", "x = 1\n", {{"y = 2\n", 0, 0}, {"z", 0, 1}},
       "y = 2\nz = 1\n"},
      {"multi-byte text", "s = '\u00e9t\u00e9'\nt = 1\n", {{"\u00fc", 5, 7}, {"2", 16, 17}},
       "s = '\u00fct\u00e9'\nt = 2\n"},
      {"whole file", "x = 1\n", {{"y = 2\n", 0, 6}}, "y = 2\n"},
  };
  for (const Applied& c : cases) {
    TempDir dir;
    dir.write("m.py", c.source);
    std::string path = dir / "m.py";
    std::vector<Edit> edits = c.edits;
    Result<size_t> count = apply_file_edits(path, edits);
    ASSERT_TRUE(count.ok()) << c.what << ": " << count.error();
    EXPECT_EQ(*count, c.edits.size()) << c.what;
    EXPECT_EQ(contents(path), c.want) << c.what;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"}) << c.what;
  }
}

TEST(ApplyFileEdits, EmptyListTouchesNothing) {
  std::vector<Edit> edits;
  Result<size_t> count = apply_file_edits("/nonexistent/never-read.py", edits);
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 0u);
}

TEST(ApplyFileEdits, UnchangedReplacementStillCountsAndWrites) {
  TempDir dir;
  dir.write("m.py", "print(x)\n");
  std::string path = dir / "m.py";
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::vector<Edit> edits = {{"print", 0, 5}, {"x", 6, 7}};
  Result<size_t> count = apply_file_edits(path, edits);
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(contents(path), "print(x)\n");
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "the file was not written";
}

struct Refused {
  const char* what;
  std::string source;
  std::vector<Edit> edits;
  std::string message;  // "{}" stands for the file's path
};

TEST(ApplyFileEdits, RefusalsLeaveTheFileAsItWas) {
  const Refused cases[] = {
      {"one range twice", "print(x)\n", {{"a", 0, 8}, {"b", 0, 8}},
       "{} has overlapping changes at bytes 0..8 and 0..8"},
      {"nested match, outer named first", "print(len(x))\n", {{"n", 6, 12}, {"o", 0, 13}},
       "{} has overlapping changes at bytes 0..13 and 6..12"},
      {"first overlapping pair in sorted order", "a = 1\nb = 2\nc = 3\n",
       {{"x", 14, 17}, {"y", 0, 3}, {"z", 12, 15}, {"w", 2, 5}},
       "{} has overlapping changes at bytes 0..3 and 2..5"},
      // The position is that of the new text, two lines further down.
      {"replacement breaks the syntax", "x = 1\ny = 2\n",
       {{"(", 10, 11}, {"# one\n# two\nx", 0, 1}}, "{}:4:1: invalid Python syntax: y = ("},
      {"range past the end", "a = 1\n", {{"x", 4, 40}},
       "{} has changed since it was scanned: bytes 4..40 are not a range of its text"},
      {"range inside a character", "s = '\u00e9'\n", {{"x", 6, 7}},
       "{} has changed since it was scanned: bytes 6..7 are not a range of its text"},
      {"start after end", "a = 1\n", {{"x", 5, 4}},
       "{} has changed since it was scanned: bytes 5..4 are not a range of its text"},
  };
  for (const Refused& c : cases) {
    TempDir dir;
    dir.write("m.py", c.source);
    std::string path = dir / "m.py";
    std::vector<Edit> edits = c.edits;
    Result<size_t> count = apply_file_edits(path, edits);
    ASSERT_FALSE(count.ok()) << c.what;
    std::string want = c.message;
    want.replace(want.find("{}"), 2, path);
    EXPECT_EQ(count.error(), want) << c.what;
    EXPECT_EQ(contents(path), c.source) << c.what;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"}) << c.what;
  }
}

TEST(ApplyFileEdits, OverlapIsFoundBeforeTheFileIsRead) {
  std::vector<Edit> edits = {{"a", 0, 5}, {"b", 3, 9}};
  Result<size_t> count = apply_file_edits("missing.py", edits);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(), "missing.py has overlapping changes at bytes 0..5 and 3..9");
}

TEST(ApplyFileEdits, MissingFileGivesTheReadMessage) {
  TempDir dir;
  std::vector<Edit> edits = {{"a", 0, 1}};
  Result<size_t> count = apply_file_edits(dir / "gone.py", edits);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(),
            "could not read " + dir / "gone.py" + ": No such file or directory (os error 2)");
  EXPECT_TRUE(dir.entries().empty());
}

// The file was saved again between the scan and the rewrite. The edits still fit its new text,
// so only its content tells that they were computed for another one.
TEST(ApplyFileEdits, FileChangedSinceTheScanIsRefused) {
  TempDir dir;
  const std::string scanned = "foo(aaaa)\n#########\ny = 1\n";
  const std::string saved = "foo(a)\n#########\ny = 1\n";
  dir.write("m.py", scanned);
  std::string path = dir / "m.py";
  std::string scanned_hash = content_hash(scanned);

  dir.write("m.py", saved);
  std::vector<Edit> edits = {{"z", 0, 9}};
  Result<size_t> count = apply_file_edits(path, edits, &scanned_hash);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(), path + " has changed since it was scanned: its content is not the "
                                  "text that was scanned");
  EXPECT_EQ(contents(path), saved);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});

  // The text that was scanned is rewritten.
  dir.write("m.py", scanned);
  count = apply_file_edits(path, edits, &scanned_hash);
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(contents(path), "z\n#########\ny = 1\n");
}

// Something other than a regular file put in the file's place holds no text that was scanned:
// refused without waiting (a FIFO without a writer would block a plain read for good) and
// without writing anything.
TEST(ApplyFileEdits, PathThatNamesNoRegularFileAnyMoreIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    int (*put)(const char* path);
    bool (*still_there)(const fs::path& path);
  };
  const Case cases[] = {
      {"a FIFO", [](const char* path) { return ::mkfifo(path, 0644); },
       [](const fs::path& path) { return fs::is_fifo(path); }},
      {"a directory", [](const char* path) { return ::mkdir(path, 0755); },
       [](const fs::path& path) { return fs::is_directory(path); }},
      {"a link to a device", [](const char* path) { return ::symlink("/dev/null", path); },
       [](const fs::path& path) { return fs::is_character_file(path); }},
  };
  const std::string scanned = "x = 1\n";
  const std::string scanned_hash = content_hash(scanned);
  for (const Case& c : cases) {
    for (const std::string* hash : {&scanned_hash, static_cast<const std::string*>(nullptr)}) {
      SCOPED_TRACE(std::string(c.what) + (hash ? ", with the scanned hash" : ", without"));
      TempDir dir;
      std::string path = dir / "m.py";
      ASSERT_EQ(c.put(path.c_str()), 0);
      std::vector<Edit> edits = {{"2", 4, 5}};
      Result<size_t> count = apply_file_edits(path, edits, hash);
      ASSERT_FALSE(count.ok());
      EXPECT_EQ(count.error(), path + " has changed since it was scanned: its content is not "
                                      "the text that was scanned");
      EXPECT_TRUE(c.still_there(path));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});
    }
  }
}

// Another run holds the file's lock while this rewrite starts, and changes the file before it
// lets go. The rewrite waits for the lock, then reads what the path holds after that change;
// the old text that it saw when it opened the file never counts.
TEST(ApplyFileEdits, WaitsForTheLockAndReadsWhatTheHolderLeft) {
  struct Case {
    const char* what;
    bool rename;       // the holder renames a new file over the path, else writes in place
    std::string left;  // the text it leaves
    bool applied;
  };
  const std::string scanned = "x = 1\n";
  const Case cases[] = {
      {"replaced by a rename", true, "x = 7\n", false},
      {"written in place", false, "x = 7\n", false},
      {"replaced by a rename with the same text", true, scanned, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("m.py", scanned);
    const std::string path = dir / "m.py", staged = dir / "staged";
    dir.write("staged", c.left);
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);

    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
      if (::write(locked[1], "x", 1) != 1) _exit(1);
      // The rewrite opens the file before it asks for the lock. Bounded for systems that list
      // no open files: the rewrite then waits all the same.
      for (int i = 0; i < 2000 && !testing::has_open(::getppid(), path); ++i) ::usleep(1000);
      bool done = c.rename ? ::rename(staged.c_str(), path.c_str()) == 0
                           : test_files::write_whole_file(path, c.left).ok();
      _exit(done ? 0 : 1);  // the lock goes with the process
    }
    ::close(locked[1]);
    char byte;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ::close(locked[0]);

    const std::string scanned_hash = content_hash(scanned);
    std::vector<Edit> edits = {{"2", 4, 5}};
    Result<size_t> count = apply_file_edits(path, edits, &scanned_hash);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder failed";
    if (c.applied) {
      ASSERT_TRUE(count.ok()) << count.error();
      EXPECT_EQ(contents(path), "x = 2\n");
    } else {
      ASSERT_FALSE(count.ok());
      EXPECT_EQ(count.error(), path + " has changed since it was scanned: its content is not "
                                      "the text that was scanned");
      EXPECT_EQ(contents(path), c.left);
    }
  }
}

// A file its user may not write is refused with the error that opening it for writing gives,
// although its directory would let a rename replace it; it is still read first, so a file that
// changed since the scan is refused for that, as any other. The superuser may write it.
TEST(ApplyFileEdits, WriteProtectedFileGivesTheWriteMessage) {
  const std::string scanned = "x = 1\n";
  const std::string scanned_hash = content_hash(scanned);
  struct Case {
    const char* what;
    std::string text;  // what the file holds
    std::string error;  // "{}" stands for the file's path
  };
  const Case cases[] = {
      {"as scanned", scanned, "could not write {}: Permission denied (os error 13)"},
      {"changed since the scan", "x = 7\n",
       "{} has changed since it was scanned: its content is not the text that was scanned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("m.py", c.text);
    std::string path = dir / "m.py";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Status status = testing::as_ordinary_user([&]() -> Status {
      std::vector<Edit> edits = {{"2", 4, 5}};
      Result<size_t> count = apply_file_edits(path, edits, &scanned_hash);
      if (!count.ok()) return std::move(count).take_error();
      return {};
    });
    ASSERT_FALSE(status.ok());
    std::string want = c.error;
    want.replace(want.find("{}"), 2, path);
    EXPECT_EQ(status.error(), want);
    EXPECT_EQ(contents(path), c.text);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});
  }

  if (!testing::is_superuser()) return;
  TempDir dir;
  dir.write("m.py", scanned);
  std::string path = dir / "m.py";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::vector<Edit> edits = {{"2", 4, 5}};
  Result<size_t> count = apply_file_edits(path, edits, &scanned_hash);
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(contents(path), "x = 2\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(ApplyFileEdits, KeepsPermissionBitsAndSymbolicLinks) {
  TempDir dir;
  dir.write("lib/tool.py", "import os\nprint(os.name)\n");
  std::string target = dir / "lib/tool.py";
  ASSERT_EQ(::chmod(target.c_str(), 0751), 0);
  std::string link = dir / "tool.py";
  dir.symlink("lib/tool.py", "tool.py");

  std::vector<Edit> edits = {{"sys", 7, 9}, {"sys.platform", 16, 23}};
  Result<size_t> count = apply_file_edits(link, edits);
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(contents(target), "import sys\nprint(sys.platform)\n");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

// A write that fails half-way (here: the file size limit, as a full disk would) must leave the
// old content in place and no temporary file behind.
TEST(ApplyFileEdits, FailedWriteKeepsTheOldContent) {
  TempDir dir;
  std::string source = "x = 1\n";
  dir.write("m.py", source);
  std::string path = dir / "m.py";
  std::string big;
  for (int i = 0; i < 200; ++i) big += "x = 1\n";

  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<Edit> edits = {{big, 0, 6}};
  Result<size_t> count = apply_file_edits(path, edits);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(), "could not write " + path + ": File too large (os error 27)");
  EXPECT_EQ(contents(path), source);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});
}

}  // namespace
}  // namespace vorkel
