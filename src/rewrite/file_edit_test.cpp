#include "rewrite/file_edit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <utility>

#include "base/content_hash.h"
#include "base/os/test_hooks.h"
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

// NFS takes an exclusive flock only on a descriptor open for writing (EBADF otherwise), and
// gives none without its lock service (ENOLCK); some file systems have no locks at all
// (EOPNOTSUPP). The file is rewritten all the same. Any other failure of the lock is reported
// as what it is, with nothing written.
int nfs_flock(int fd, int operation) {
  int flags = ::fcntl(fd, F_GETFL);
  if ((operation & LOCK_EX) != 0 && flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return ::flock(fd, operation);
}

template <int kError>
int failing_flock(int, int) {
  errno = kError;
  return -1;
}

TEST(ApplyFileEdits, LockAsFileSystemsWithoutLocalLocksGiveIt) {
  struct Case {
    const char* what;
    int (*flock)(int fd, int operation);
    std::string error;  // empty when the file is rewritten; "{}" stands for the file's path
  };
  const Case cases[] = {
      {"NFS", &nfs_flock, ""},
      {"NFS without its lock service", &failing_flock<ENOLCK>, ""},
      {"no locks at all", &failing_flock<EOPNOTSUPP>, ""},
      {"an I/O error", &failing_flock<EIO>, "could not read {}: Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("m.py", "x = 1\n");
    std::string path = dir / "m.py";
    OsCalls calls = default_os_calls();
    calls.flock = c.flock;
    ScopedOsCalls scoped(calls);
    std::vector<Edit> edits = {{"2", 4, 5}};
    Result<size_t> count = apply_file_edits(path, edits);
    if (c.error.empty()) {
      ASSERT_TRUE(count.ok()) << count.error();
      EXPECT_EQ(contents(path), "x = 2\n");
    } else {
      ASSERT_FALSE(count.ok());
      std::string want = c.error;
      want.replace(want.find("{}"), 2, path);
      EXPECT_EQ(count.error(), want);
      EXPECT_EQ(contents(path), "x = 1\n");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});
  }
}

// Anyone who can read a file can hold a lock on it (flock -s), and a stopped run keeps its
// own: the rewrite waits for it a bounded time (cut short here), then fails naming the file,
// with nothing written.
TEST(ApplyFileEdits, LockNeverLetGoFailsTheRewrite) {
  TempDir dir;
  dir.write("m.py", "x = 1\n");
  const std::string path = dir / "m.py";
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(release[1]);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_SH) != 0 || ::write(held[1], "x", 1) != 1) _exit(2);
    char byte;
    // Let go when told, or when the test process is gone.
    (void)::read(release[0], &byte, 1);
    _exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char byte;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);

  OsCalls calls = default_os_calls();
  calls.lock_patience = std::chrono::milliseconds(100);
  ScopedOsCalls scoped(calls);
  std::vector<Edit> edits = {{"2", 4, 5}};
  Result<size_t> count = apply_file_edits(path, edits);
  ::close(release[1]);
  ::close(held[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(), "could not lock " + path + ": another process holds it");
  EXPECT_EQ(contents(path), "x = 1\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.py"});
}

// Set by the test below for the write that puts it in the file's place.
const std::string* swapped_path = nullptr;
int (*swap_in)(const char* path) = nullptr;

ssize_t swapping_write(int fd, const void* data, size_t size) {
  if (int (*put)(const char*) = std::exchange(swap_in, nullptr)) {
    if (put(swapped_path->c_str()) != 0) return -1;
  }
  return ::write(fd, data, size);
}

// Something takes the file's name while the new text is being written to the temporary file
// (another file, a FIFO renamed over it, or nothing when it was removed): the new text is not
// renamed over what was never read, and nothing waits on a FIFO.
TEST(ApplyFileEdits, PathTakenDuringTheWriteIsNotReplaced) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    int (*put)(const char* path);
    bool (*still_there)(const fs::path& path);
  };
  const Case cases[] = {
      {"another file",
       [](const char* path) {
         std::string other = std::string(path) + ".other";
         if (!test_files::write_whole_file(other, "y = 1\n").ok()) return -1;
         return ::rename(other.c_str(), path);
       },
       [](const fs::path& path) { return test_files::contents(path) == "y = 1\n"; }},
      {"a FIFO",
       [](const char* path) {
         std::string other = std::string(path) + ".fifo";
         if (::mkfifo(other.c_str(), 0644) != 0) return -1;
         return ::rename(other.c_str(), path);
       },
       [](const fs::path& path) { return fs::is_fifo(path); }},
      {"nothing", [](const char* path) { return ::unlink(path); },
       [](const fs::path& path) { return !fs::exists(fs::symlink_status(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("m.py", "x = 1\n");
    const std::string path = dir / "m.py";
    swapped_path = &path;
    swap_in = c.put;
    OsCalls calls = default_os_calls();
    calls.write = &swapping_write;
    ScopedOsCalls scoped(calls);
    std::vector<Edit> edits = {{"2", 4, 5}};
    Result<size_t> count = apply_file_edits(path, edits);
    EXPECT_EQ(swap_in, nullptr) << "nothing was written";
    ASSERT_FALSE(count.ok());
    EXPECT_EQ(count.error(), path + " has changed since it was scanned: its content is not the "
                                    "text that was scanned");
    EXPECT_TRUE(c.still_there(path));
    for (const std::string& name : dir.entries()) EXPECT_FALSE(name.starts_with(".vorkel-"));
  }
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
