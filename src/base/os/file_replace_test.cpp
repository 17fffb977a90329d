#include "base/os/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/os/file_descriptor.h"
#include "base/os/file_io.h"
#include "base/os/os_error.h"
#include "base/os/test_hooks.h"
#include "binary_runner.h"
#include "child_step.h"
#include "extended_attributes.h"
#include "loop_mount.h"
#include "ordinary_user.h"
#include "signal_in_step.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

using test_files::contents;
using test_files::TempDir;
using Acl = testing::AclEntry;
using testing::as_ordinary_user;
using testing::attributes_of;
using testing::in_child_process;
using testing::is_superuser;
using testing::kOrdinaryGroup;
using testing::kOrdinaryUser;
using testing::LoopMount;
using testing::posix_acl;
using testing::set_attribute_of;

struct stat stat_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Opens `path` for reading and writing, as a rewrite opens the file it replaces, and replaces
// its content. The error is the OS error text of either; "moved" when the path was found to
// name another file.
Status replace(const std::string& path, std::string_view data) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.valid()) return fail(os_error_text(errno));
  Result<Replacement> replaced = replace_file_contents(path, fd.get(), data);
  if (!replaced.ok()) return std::move(replaced).take_error();
  if (*replaced == Replacement::PathMoved) return fail("moved");
  return {};
}

// Modes whose owner may write the file: one that may not be written is refused when it is
// opened (see ApplyFileEdits.WriteProtectedFileGivesTheWriteMessage).
TEST(ReplaceFileContents, KeepsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0755, 02750}) {
    TempDir dir;
    dir.write("a.py", "old contents that are longer\n");
    std::string path = dir / "a.py";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Status status = replace(path, "new\n");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"}) << "a temporary file was left";
  }
}

TEST(ReplaceFileContents, KeepsTheOwnerWhenAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  TempDir dir;
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
  ASSERT_TRUE(replace(path, "new\n").ok());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

// A rename would leave the other names of the file with the old content: the file is written
// in place, shorter or longer than before, and keeps its inode and its mode, set-id bits
// included (which a write by its owner clears).
TEST(ReplaceFileContents, FileWithAnotherHardLinkIsWrittenInPlace) {
  struct Case {
    std::string old_text, new_text;
    mode_t mode;
  };
  const Case cases[] = {
      {"old contents that are longer\n", "new\n", 0640},
      {"old\n", "a new content that is longer than the old one\n", 0644},
      {"old\n", "new\n", 06755},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("a.py", c.old_text);
    std::string path = dir / "a.py", other = dir / "b.py";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    if (is_superuser()) {
      ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    ino_t inode = stat_of(path).st_ino;

    Status status = as_ordinary_user([&] { return replace(path, c.new_text); });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(contents(path), c.new_text);
    EXPECT_EQ(contents(other), c.new_text);
    EXPECT_EQ(stat_of(path).st_ino, inode);
    EXPECT_EQ(stat_of(path).st_nlink, 2u);
    EXPECT_EQ(mode_of(path), c.mode) << std::oct << c.mode;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.py", "b.py"}));
  }
}

// The temporary file cannot be created: the file is written in place.
TEST(ReplaceFileContents, WritableFileInAReadOnlyDirectoryIsWrittenInPlace) {
  TempDir dir;
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  ino_t inode = stat_of(path).st_ino;

  Status status = as_ordinary_user([&] { return replace(path, "new\n"); });
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_EQ(stat_of(path).st_ino, inode);
  EXPECT_EQ(mode_of(path), 0666u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});
}

// Another member of the file's group may write it but not give a file to its owner: the file
// is written in place and stays its owner's. A group of one's own can be given, so a file of
// one's own in it is still replaced by rename.
TEST(ReplaceFileContents, OwnerAndGroupThatCannotBeGivenAreKeptInPlace) {
  if (!is_superuser()) GTEST_SKIP() << "only the superuser can give a file to another user";
  constexpr gid_t kStaff = 4242;
  struct Case {
    const char* what;
    uid_t owner;
    bool renamed;
  };
  const Case cases[] = {
      {"another owner", 0, false},
      {"one's own file in another group", kOrdinaryUser, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("a.py", "old\n");
    std::string path = dir / "a.py";
    ASSERT_EQ(::chown(path.c_str(), c.owner, kStaff), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ino_t inode = stat_of(path).st_ino;

    Status status =
        as_ordinary_user([&] { return replace(path, "new\n"); }, {kStaff});
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.error();
    EXPECT_EQ(contents(path), "new\n") << c.what;
    struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    EXPECT_EQ(st.st_gid, kStaff) << c.what;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << c.what;
    EXPECT_EQ(st.st_ino != inode, c.renamed) << c.what;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"}) << c.what;
  }
}

// In place, a content that cannot be written at all (here: over the file size limit) is
// refused before the first byte of the old one changes.
TEST(ReplaceFileContents, FailedWriteInPlaceKeepsTheOldContent) {
  TempDir dir;
  dir.write("a.py", "x = 1\n");
  std::string path = dir / "a.py", other = dir / "b.py";
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  std::string big(1200, '#');

  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Status status = replace(path, big);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "File too large (os error 27)");
  EXPECT_EQ(contents(path), "x = 1\n");
  EXPECT_EQ(contents(other), "x = 1\n");
}

// A text of numbered lines, cut to `size` bytes, so that a part moved or lost shows.
std::string numbered_text(size_t size, const std::string& name) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += name + std::to_string(i) + " = 1\n";
  text.resize(size);
  return text;
}

uint64_t free_bytes(const std::string& path) {
  struct statvfs fs = {};
  EXPECT_EQ(::statvfs(path.c_str(), &fs), 0) << path;
  return static_cast<uint64_t>(fs.f_bfree) * fs.f_frsize;
}

// A longer content for a file written in place on a nearly full disk fails before a byte
// of the old content changes, and gives back all the room it took: on a file system that
// reserves room ahead (ext4) and on one that cannot, where the new bytes past the old end
// are written first (ext2). With room enough, the same rewrite goes through.
TEST(ReplaceFileContents, FullDiskFailsInPlaceWithTheOldContentWhole) {
  const std::string old_text = numbered_text(256 << 10, "old"),
                    new_text = numbered_text(700 << 10, "new");
  for (const char* type : {"ext2", "ext4"}) {
    SCOPED_TRACE(type);
    LoopMount disk(type, 4);
    if (!disk.mounted()) GTEST_SKIP() << disk.skip_reason();
    std::string path = disk / "a.py", other = disk / "b.py";
    {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write_all(fd, old_text), 0);
      ::close(fd);
    }
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    ino_t inode = stat_of(path).st_ino;
    // Room for a part of the new bytes, so that the rewrite starts and then finds no more.
    disk.fill_but(64 << 10);
    uint64_t free_before = free_bytes(disk.path());

    Status status = replace(path, new_text);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "No space left on device (os error 28)");
    EXPECT_TRUE(contents(other) == old_text) << "the old content was changed";
    EXPECT_EQ(free_bytes(disk.path()), free_before);

    ASSERT_EQ(::unlink((disk / "fill").c_str()), 0);
    status = replace(path, new_text);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(contents(other) == new_text) << "the new content was not written";
    EXPECT_EQ(stat_of(path).st_ino, inode);
  }
}

// However long the file's name, the temporary file's own fits beside it, and the file is
// replaced by rename like any other.
TEST(ReplaceFileContents, LongNameIsReplacedByRename) {
  TempDir dir;
  std::string name = std::string(247, 'a') + ".py";
  dir.write(name, "old\n");
  std::string path = dir / name;
  ino_t inode = stat_of(path).st_ino;

  Status status = replace(path, "new\n");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_NE(stat_of(path).st_ino, inode) << "written in place";
  EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

// Running out of descriptors is a trouble of the run, not a reason to give up the rename:
// while the temporary file cannot be made the write fails and the file stays as it was; with
// descriptors enough it is replaced by rename.
TEST(ReplaceFileContents, TooFewDescriptorsFailWithTheFileUntouched) {
  TempDir dir;
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ino_t inode = stat_of(path).st_ino;

  Status status = in_child_process([&]() -> Status {
    struct rlimit saved;
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) return fail("getrlimit failed");
    int lowest_free = ::open("/dev/null", O_RDONLY);
    ::close(lowest_free);
    // At first room for the file's own descriptor alone, then for one more each time.
    for (rlim_t spare = 1; spare <= 8; ++spare) {
      struct rlimit limit = {static_cast<rlim_t>(lowest_free) + spare, saved.rlim_max};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return fail("setrlimit failed");
      Status written = replace(path, "new\n");
      ::setrlimit(RLIMIT_NOFILE, &saved);
      std::string at = " with " + std::to_string(spare) + " descriptors to spare";
      if (written.ok()) return spare == 1 ? fail("written" + at) : Status();
      if (written.error() != "Too many open files (os error 24)")
        return fail(written.error() + at);
      struct stat now;
      if (contents(path) != "old\n" || ::stat(path.c_str(), &now) != 0 || now.st_ino != inode ||
          dir.entries() != std::vector<std::string>{"a.py"}) {
        return fail("the file or its directory changed" + at);
      }
    }
    return fail("not written with 8 descriptors to spare");
  });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_NE(stat_of(path).st_ino, inode) << "written in place";
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});
}

// Whether the directory's file system keeps user attributes and POSIX ACLs.
bool has_attributes_and_acls(const std::string& dir) {
  std::string probe = dir + "/probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) ::close(fd);
  std::string acl = posix_acl({{Acl::kUserObj, 6}, {Acl::kGroupObj, 4}, {Acl::kOther, 4}});
  bool kept = fd >= 0 && set_attribute_of(probe, "user.probe", "1") == 0 &&
              set_attribute_of(probe, "system.posix_acl_access", acl) == 0;
  ::unlink(probe.c_str());
  return kept;
}

// The owner may read and write, kOrdinaryUser too, through the ACL alone; the group and the
// others may read.
std::string acl_with_a_writer() {
  return posix_acl({{Acl::kUserObj, 6},
                    {Acl::kUser, 6, kOrdinaryUser},
                    {Acl::kGroupObj, 4},
                    {Acl::kMask, 6},
                    {Acl::kOther, 4}});
}

// The file after a rename is the file as it was with a new content: its extended
// attributes, its ACL and its mode as they were, and nothing that the directory hands a new
// file (an ACL from its default ACL).
TEST(ReplaceFileContents, KeepsExtendedAttributesAndAcls) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> file_attributes;
    mode_t mode;
    std::string directory_default_acl;  // none when empty
  };
  const Case cases[] = {
      {"user attributes and an ACL",
       {{"user.origin", std::string("bytes\0and more", 14)},
        {"user.empty", ""},
        {"system.posix_acl_access", acl_with_a_writer()}},
       0640,
       ""},
      {"no attributes, in a directory with a default ACL",
       {},
       0600,
       posix_acl({{Acl::kUserObj, 7}, {Acl::kUser, 7, kOrdinaryUser}, {Acl::kGroupObj, 5},
                  {Acl::kMask, 7}, {Acl::kOther, 5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!has_attributes_and_acls(dir.path())) GTEST_SKIP() << "no extended attributes here";
    dir.write("a.py", "old\n");
    std::string path = dir / "a.py";
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    for (const auto& [name, value] : c.file_attributes)
      ASSERT_EQ(set_attribute_of(path, name, value), 0) << name;
    if (!c.directory_default_acl.empty()) {
      ASSERT_EQ(set_attribute_of(dir.path(), "system.posix_acl_default", c.directory_default_acl),
                0);
    }
    std::map<std::string, std::string> attributes = attributes_of(path);
    mode_t mode = mode_of(path);
    ino_t inode = stat_of(path).st_ino;

    Status status = replace(path, "new\n");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_NE(stat_of(path).st_ino, inode) << "written in place";
    EXPECT_EQ(attributes_of(path), attributes);
    EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});
  }
}

// A user whom only the file's ACL lets write it may still write it after its owner
// rewrote it.
TEST(ReplaceFileContents, WhoMayWriteThroughTheAclStillMayAfterARewrite) {
  if (!is_superuser()) GTEST_SKIP() << "the ACL is for another user than the test's own";
  TempDir dir;
  if (!has_attributes_and_acls(dir.path())) GTEST_SKIP() << "no POSIX ACLs here";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(set_attribute_of(path, "system.posix_acl_access", acl_with_a_writer()), 0);

  Status status = replace(path, "by the owner\n");
  ASSERT_TRUE(status.ok()) << status.error();
  status = as_ordinary_user([&] { return replace(path, "by the other user\n"); });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "by the other user\n");
}

// An attribute that the user may read but not give to a new file (only the superuser sets a
// security attribute) would be lost by the rename: the file is written in place and keeps it.
TEST(ReplaceFileContents, AttributeThatCannotBeCopiedIsKeptInPlace) {
  if (!is_superuser()) GTEST_SKIP() << "only the superuser sets a security attribute";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  if (set_attribute_of(path, "security.vorkel-test", "label") != 0)
    GTEST_SKIP() << "no security attributes here";
  ino_t inode = stat_of(path).st_ino;

  Status status = as_ordinary_user([&] { return replace(path, "new\n"); });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_EQ(stat_of(path).st_ino, inode);
  EXPECT_EQ(attributes_of(path), (std::map<std::string, std::string>{
                                     {"security.vorkel-test", "label"}}));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});
}

TEST(ReplaceFileContents, ThroughALinkReplacesTheTargetAndKeepsTheLink) {
  TempDir dir;
  dir.write("real/a.py", "old\n");
  std::string target = dir / "real/a.py";
  std::string link = dir / "link.py";
  std::string link_to_link = dir / "link2.py";
  dir.symlink("real/a.py", "link.py");
  dir.symlink("link.py", "link2.py");

  ASSERT_TRUE(replace(link_to_link, "new\n").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/a.py");
  EXPECT_EQ(contents(target), "new\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.py", "link2.py", "real"}));
}

// The names in `dir` that a replacement's temporary file takes.
std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".vorkel-")) found.push_back(name);
  }
  return found;
}

// No room for an extended attribute of the temporary file is a trouble of this run, like no
// room for its data, not a reason to write in place: the write fails and the file is as it
// was. Two attributes, each too large to sit in the inode, so that the first one given to the
// temporary file needs a block of its own (the file's block holds both, so it cannot be
// shared); the new content is empty, so it needs none.
TEST(ReplaceFileContents, NoRoomForAnAttributeFailsWithTheFileUntouched) {
  LoopMount disk("ext2", 4);
  if (!disk.mounted()) GTEST_SKIP() << disk.skip_reason();
  std::string path = disk / "a.py";
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write_all(fd, "old\n"), 0);
    ::close(fd);
  }
  if (!has_attributes_and_acls(disk.path())) GTEST_SKIP() << "no extended attributes here";
  ASSERT_EQ(set_attribute_of(path, "user.first", std::string(300, '1')), 0);
  ASSERT_EQ(set_attribute_of(path, "user.second", std::string(300, '2')), 0);
  ino_t inode = stat_of(path).st_ino;
  disk.fill_but(0);
  // The last blocks, which the file system may keep back from data, go to attributes.
  for (int i = 0;; ++i) {
    std::string filler = disk / ("attributes" + std::to_string(i));
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    int error = set_attribute_of(filler, "user.fill", std::string(300, 'f') + std::to_string(i));
    if (error == ENOSPC) break;
    ASSERT_EQ(error, 0);
    ASSERT_LT(i, 1000) << "the disk did not fill up";
  }

  Status status = replace(path, "");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No space left on device (os error 28)");
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(stat_of(path).st_ino, inode);
  EXPECT_EQ(attributes_of(path).size(), 2u);
  EXPECT_EQ(temporary_files(disk.path()), std::vector<std::string>{});
}

// The descriptors the process has open.
size_t open_descriptors() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// The address space the process takes now, in bytes.
rlim_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

size_t writes_seen = 0;
ssize_t counted_write(int fd, const void* data, size_t size) {
  ++writes_seen;
  return ::write(fd, data, size);
}

// An allocation that fails once the temporary file exists (here: for the value of an
// extended attribute being copied to it) leaves by std::bad_alloc, which the run reports as
// "out of memory": the temporary file is removed, no descriptor stays open and the file is as
// it was. In a child that may map no more than it has, and whose heap is taken up but for a
// few small pieces apart: allocations of a few hundred bytes still succeed, the attribute's
// value of 3000 bytes is the first that fails.
TEST(ReplaceFileContents, OutOfMemoryLeavesNoTemporaryFileNorDescriptor) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer needs far more address space";
  if (!std::filesystem::exists("/proc/self/statm")) GTEST_SKIP() << "no /proc here";
  TempDir dir;
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  if (set_attribute_of(path, "user.large", std::string(3000, 'v')) != 0)
    GTEST_SKIP() << "no user attributes here";

  Status status = in_child_process([&]() -> Status {
    set_os_calls({&::flock, &counted_write});
    const size_t open_before = open_descriptors();
    constexpr size_t kPiece = 256;
    std::vector<void*> pieces;
    pieces.reserve(size_t{1} << 20);
    struct rlimit saved;
    if (::getrlimit(RLIMIT_AS, &saved) != 0) return fail("getrlimit failed");
    struct rlimit tight = {address_space_in_use(), saved.rlim_max};
    if (::setrlimit(RLIMIT_AS, &tight) != 0) return fail("setrlimit failed");
    while (pieces.size() < pieces.capacity()) {
      void* piece = std::malloc(kPiece);
      if (!piece) break;
      pieces.push_back(piece);
    }
    // Every other one of the last pieces, so that no two free ones lie side by side.
    for (size_t i = pieces.size() - std::min<size_t>(pieces.size(), 64); i < pieces.size(); i += 2)
      std::free(std::exchange(pieces[i], nullptr));
    bool out_of_memory = false;
    try {
      (void)replace(path, "new\n");
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    for (void* piece : pieces) std::free(piece);
    ::setrlimit(RLIMIT_AS, &saved);
    if (!out_of_memory) return fail("no allocation failed");
    if (writes_seen == 0) return fail("an allocation failed before the temporary file was written");
    if (open_descriptors() != open_before) return fail("a descriptor was left open");
    return {};
  });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});
}

// Set in a child process by the test below: the first write through write_all writes half
// its bytes, then has the signal sent, then reports that half.
const std::function<void()>* send_signal_now = nullptr;

ssize_t write_half_then_signal(int fd, const void* data, size_t size) {
  if (!send_signal_now || size < 2) return ::write(fd, data, size);
  ssize_t written = ::write(fd, data, size / 2);
  (*std::exchange(send_signal_now, nullptr))();
  return written;
}

// A signal that ends a run (Ctrl-C, kill, a closed terminal), sent in the middle of the
// write, waits until the file is whole, then ends the process as it would have at once; one
// that the process ignores stays ignored. Either way the file holds its new text, whole, and
// no temporary file is left, whether it was replaced by a rename or written in place.
TEST(ReplaceFileContents, EndingSignalWaitsUntilTheFileIsWhole) {
  struct Case {
    const char* what;
    int signal;
    bool in_place;  // the file has a second hard link
    bool ignored;
  };
  const Case cases[] = {
      {"SIGINT during a rename", SIGINT, false, false},
      {"SIGTERM during a rename", SIGTERM, false, false},
      {"SIGHUP during a rename", SIGHUP, false, false},
      {"SIGINT in place", SIGINT, true, false},
      {"SIGTERM in place", SIGTERM, true, false},
      {"an ignored SIGHUP in place", SIGHUP, true, true},
  };
  const std::string old_text = numbered_text(64 << 10, "old"),
                    new_text = numbered_text(96 << 10, "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.py", old_text);
    std::string path = dir / "a.py";
    std::vector<std::string> names = {"a.py"};
    if (c.in_place) {
      ASSERT_EQ(::link(path.c_str(), (dir / "b.py").c_str()), 0);
      names.push_back("b.py");
    }
    int status = testing::run_with_signal_during(
        c.signal,
        [&](const std::function<void()>& send_now) {
          send_signal_now = &send_now;
          set_os_calls({&::flock, &write_half_then_signal});
          (void)replace(path, new_text);
        },
        c.ignored);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
    EXPECT_TRUE(contents(path) == new_text) << "the file does not hold its new text, whole";
    EXPECT_EQ(dir.entries(), names);
  }
}

// NFS takes an exclusive flock only on a descriptor open for writing (EBADF otherwise), and
// gives none without its lock service (ENOLCK); some file systems have no locks at all
// (EOPNOTSUPP). A file to replace is opened, and replaced, all the same: locked where a lock is
// to be had. Any other failure of the lock is returned as what it is.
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

TEST(OpenToReplace, LockAsFileSystemsWithoutLocalLocksGiveIt) {
  struct Case {
    const char* what;
    int (*flock)(int fd, int operation);
    int error;
    bool locked;
  };
  const Case cases[] = {
      {"NFS", &nfs_flock, 0, true},
      {"NFS without its lock service", &failing_flock<ENOLCK>, 0, false},
      {"no locks at all", &failing_flock<EOPNOTSUPP>, 0, false},
      {"an I/O error", &failing_flock<EIO>, EIO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.py", "old\n");
    std::string path = dir / "a.py";
    ScopedOsCalls calls({c.flock, &::write});
    FileToReplace file;
    ASSERT_EQ(open_to_replace(path, kLockPatience, file), c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(file.opened.locked, c.locked);
    EXPECT_EQ(file.write_error, 0);
    Result<Replacement> replaced = replace_file_contents(path, file.opened.fd.get(), "new\n");
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(*replaced, Replacement::Done);
    EXPECT_EQ(contents(path), "new\n");
  }
}

// A file the user may not write is opened for reading alone, unlocked, with the error that
// opening it for writing gave; the superuser may write it.
TEST(OpenToReplace, FileTheUserMayNotWriteIsOpenedForReading) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Status status = as_ordinary_user([&]() -> Status {
    FileToReplace file;
    if (int error = open_to_replace(path, kLockPatience, file); error != 0)
      return fail(os_error_text(error));
    if (file.write_error != EACCES || file.opened.locked) return fail("opened for writing");
    if (!file.opened.fd.valid() || ::fcntl(file.opened.fd.get(), F_GETFL) & O_ACCMODE)
      return fail("not opened for reading alone");
    return {};
  });
  EXPECT_TRUE(status.ok()) << status.error();

  if (!is_superuser()) return;
  ASSERT_TRUE(replace(path, "new\n").ok());
  EXPECT_EQ(contents(path), "new\n");
  EXPECT_EQ(mode_of(path), 0444u);
}

// Set by the test below for the write that puts it in the file's place.
const std::string* taken_path = nullptr;
int (*take_path)(const char* path) = nullptr;

ssize_t write_after_taking_the_path(int fd, const void* data, size_t size) {
  if (int (*take)(const char*) = std::exchange(take_path, nullptr)) {
    if (take(taken_path->c_str()) != 0) return -1;
  }
  return ::write(fd, data, size);
}

// Something takes the file's name while the new text is being written to the temporary file
// (another file or a FIFO renamed over it, or nothing when it was removed): the new text is
// not renamed over what was never read, and nothing waits on the FIFO.
TEST(ReplaceFileContents, PathTakenDuringTheWriteIsNotReplaced) {
  struct Case {
    const char* what;
    int (*take)(const char* path);
    std::string left;  // the text at the path afterwards, "<FIFO>" or "<nothing>"
  };
  const Case cases[] = {
      {"another file",
       [](const char* path) {
         std::string other = std::string(path) + ".other";
         if (!test_files::write_whole_file(other, "other\n").ok()) return -1;
         return ::rename(other.c_str(), path);
       },
       "other\n"},
      {"a FIFO",
       [](const char* path) {
         std::string other = std::string(path) + ".fifo";
         if (::mkfifo(other.c_str(), 0644) != 0) return -1;
         return ::rename(other.c_str(), path);
       },
       "<FIFO>"},
      {"nothing", [](const char* path) { return ::unlink(path); }, "<nothing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.py", "old\n");
    const std::string path = dir / "a.py";
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    taken_path = &path;
    take_path = c.take;
    ScopedOsCalls calls({&::flock, &write_after_taking_the_path});
    Result<Replacement> replaced = replace_file_contents(path, fd.get(), "new\n");
    EXPECT_EQ(take_path, nullptr) << "nothing was written";
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(*replaced, Replacement::PathMoved);
    struct stat left;
    if (::lstat(path.c_str(), &left) != 0) {
      EXPECT_EQ("<nothing>", c.left);
    } else {
      EXPECT_EQ(S_ISFIFO(left.st_mode) ? "<FIFO>" : contents(path), c.left);
    }
    EXPECT_EQ(temporary_files(dir.path()), std::vector<std::string>{});
    // The file that was opened keeps its text.
    char held[8] = {};
    EXPECT_EQ(::pread(fd.get(), held, sizeof held, 0), 4);
    EXPECT_STREQ(held, "old\n");
  }
}

}  // namespace
}  // namespace vorkel
