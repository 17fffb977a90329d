/*
 * Table-driven tests for read_regular_text_file and OutputFile::open: each case plants something
 * at a path, makes the call, and compares either the text read or the exact error text. The
 * OutputFile cases also check that no other file changed. The FIFO-with-reader case shares
 * `fifo_reader` with the loop, which closes it after each write.
 */
#include "base/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "temp_dir.h"

namespace vorkel {
namespace {

// All cases share one TempDir. With kBound 16, "small" (15 bytes) is read whole, and "at-bound"
// (16 bytes) is refused with EFBIG's text, since only files below the bound are read.
TEST(ReadRegularTextFile, OnlyRegularFilesBelowTheBound) {
  constexpr uint64_t kBound = 16;
  test_files::TempDir temp;
  temp.write("small", std::string(kBound - 1, 'x'));
  temp.write("at-bound", std::string(kBound, 'x'));
  temp.write("latin1", "caf\xe9");
  temp.mkdir("dir");
  temp.symlink(temp / "small", "link-to-small");
  // The link is followed to a device, which must be refused before reading; reading /dev/zero
  // would never reach an end.
  temp.symlink("/dev/zero", "link-to-zero");
  struct Case {
    std::string name;
    std::string path;
    std::string error;  // empty when the file is read
  };
  const Case cases[] = {
      {"below the bound", temp / "small", ""},
      {"a link to a regular file", temp / "link-to-small", ""},
      {"at the bound", temp / "at-bound", "File too large (os error 27)"},
      {"a directory", temp / "dir", "not a regular file"},
      {"a device", "/dev/null", "not a regular file"},
      {"a link to an endless device", temp / "link-to-zero", "not a regular file"},
      {"missing", temp / "missing", "No such file or directory (os error 2)"},
      {"not UTF-8", temp / "latin1", "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = read_regular_text_file(c.path, kBound);
    // Both readable cases expect the same 15 bytes, because the link leads to "small".
    if (c.error.empty()) {
      ASSERT_TRUE(text.ok()) << c.name << ": " << text.error();
      EXPECT_EQ(*text, std::string(kBound - 1, 'x')) << c.name;
    } else {
      ASSERT_FALSE(text.ok()) << c.name;
      EXPECT_EQ(text.error(), c.error) << c.name;
    }
  }
}

// A /proc file says it has no bytes and then yields more: the bound holds while reading, as
// for a file that grows after it was opened, not only when the size is looked at.
TEST(ReadRegularTextFile, BoundHoldsForAFileLargerThanItsSize) {
  // This file reports a size of zero yet yields more than 64 bytes. The test is skipped where the
  // file is missing.
  const std::string path = "/proc/self/status";
  if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << "no " << path << " here";
  ASSERT_GT(test_files::contents(path).size(), 64u);
  Result<std::string> text = read_regular_text_file(path, 64);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "File too large (os error 27)");
  // With a 1 MiB bound the same file reads, so the failure above comes from the bound and not from
  // the file.
  EXPECT_TRUE(read_regular_text_file(path, 1 << 20).ok());
}

// Returns the first failure among open, write and close, so a failure that is reported only at
// close still fails the case.
Status write_through_output_file(const std::string& path, std::string_view bytes) {
  Result<OutputFile> file = OutputFile::open(path);
  if (!file.ok()) return std::move(file).take_error();
  Status written = file->write(bytes);
  if (!written.ok()) return written;
  return file->close();
}

// An output file is only a regular file of its own user that has no other name, never
// reached through a symbolic link; a stale file is cut to nothing first.
TEST(OutputFile, WritesOnlyARegularFileOfItsOwn) {
  struct Case {
    std::string name;
    std::function<void(const test_files::TempDir&, const std::string& path)> plant;
    std::string error;  // empty when "new" is written
  };
  // Captured by reference by the FIFO-with-reader lambda; the loop closes it after each write so
  // it cannot spill into the next case.
  int fifo_reader = -1;
  const Case cases[] = {
      {"nothing", [](const test_files::TempDir&, const std::string&) {}, ""},
      {"a stale file",
       [](const test_files::TempDir& temp, const std::string&) {
         temp.write("written", "stale and longer");
       },
       ""},
      {"a stale file of another user, whose owner the file would keep",
       [](const test_files::TempDir& temp, const std::string& path) {
         temp.write("written", "stale");
         // Only the superuser can give a file away; for anyone else this is a stale file.
         if (::geteuid() == 0) {
           // Only run as root. The replaced file must then belong to the effective user, as
           // checked below.
           ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
         }
       },
       ""},
      {"a hard link",
       [](const test_files::TempDir& temp, const std::string& path) {
         // The old name is removed and a new file is made, so "target" keeps "keep" (checked after
         // the write).
         ASSERT_EQ(::link((temp / "target").c_str(), path.c_str()), 0);
       },
       ""},
      {"a symbolic link",
       [](const test_files::TempDir& temp, const std::string&) {
         temp.symlink(temp / "target", "written");
       },
       "Too many levels of symbolic links (os error 40)"},
      {"a dangling symbolic link",
       [](const test_files::TempDir& temp, const std::string&) {
         // Refused before anything is created through the link, so "absent" must still not exist
         // afterwards.
         temp.symlink(temp / "absent", "written");
       },
       "Too many levels of symbolic links (os error 40)"},
      {"a directory",
       [](const test_files::TempDir& temp, const std::string&) { temp.mkdir("written"); },
       "Is a directory (os error 21)"},
      {"a FIFO",
       [](const test_files::TempDir&, const std::string& path) {
         // With no reader, a non-blocking open for writing fails with ENXIO.
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       "No such device or address (os error 6)"},
      {"a FIFO with a reader",
       [&](const test_files::TempDir&, const std::string& path) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         // Once a reader exists, opening succeeds and the file is refused as not regular.
         fifo_reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(fifo_reader, 0);
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    // A fresh directory per case keeps earlier cases from leaving things at "written".
    test_files::TempDir temp;
    temp.write("target", "keep");
    const std::string path = temp / "written";
    c.plant(temp, path);
    Status status = write_through_output_file(path, "new");
    if (fifo_reader >= 0) ::close(std::exchange(fifo_reader, -1));
    if (c.error.empty()) {
      ASSERT_TRUE(status.ok()) << c.name << ": " << status.error();
      EXPECT_EQ(test_files::contents(path), "new") << c.name;
      struct stat info;
      ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.name;
      // One link and the own user's id show that a new file was made, rather than the hard-linked
      // or foreign file being written.
      EXPECT_EQ(info.st_nlink, 1u) << c.name;
      EXPECT_EQ(info.st_uid, ::geteuid()) << c.name;
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error(), c.error) << c.name;
    }
    EXPECT_EQ(test_files::contents(temp / "target"), "keep") << c.name;
    EXPECT_FALSE(std::filesystem::exists(temp / "absent")) << c.name;
  }
}

}  // namespace
}  // namespace vorkel
