#include "base/os/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

#include "base/os/file_io.h"
#include "child_step.h"
#include "extended_attributes.h"
#include "loop_mount.h"
#include "ordinary_user.h"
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

// A read-only file only where a direct write may write it: see RefusesAFileTheUserMayNotWrite.
TEST(ReplaceFileContents, KeepsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0755, 02750}) {
    TempDir dir;
    dir.write("a.py", "old contents that are longer\n");
    std::string path = dir / "a.py";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Status status = replace_file_contents(path, "new\n");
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
  ASSERT_TRUE(replace_file_contents(path, "new\n").ok());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

// What a direct write would refuse is refused, although the directory would allow the
// rename; the superuser may write a read-only file, as a direct write may.
TEST(ReplaceFileContents, RefusesAFileTheUserMayNotWrite) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.write("a.py", "old\n");
  std::string path = dir / "a.py";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

  Status status = as_ordinary_user([&] { return replace_file_contents(path, "new\n"); });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Permission denied (os error 13)");
  EXPECT_EQ(contents(path), "old\n");
  EXPECT_EQ(mode_of(path), 0444u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.py"});

  if (is_superuser()) {
    ASSERT_TRUE(replace_file_contents(path, "new\n").ok());
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_EQ(mode_of(path), 0444u);
  }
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

    Status status = as_ordinary_user([&] { return replace_file_contents(path, c.new_text); });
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

  Status status = as_ordinary_user([&] { return replace_file_contents(path, "new\n"); });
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
        as_ordinary_user([&] { return replace_file_contents(path, "new\n"); }, {kStaff});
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
  Status status = replace_file_contents(path, big);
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

// Takes all free room of the file system at `dir` but `spare` bytes, in files of its own.
void fill_disk_but(const std::string& dir, size_t spare) {
  std::string room = dir + "/room", fill = dir + "/fill";
  int room_fd = ::open(room.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(room_fd, 0);
  ASSERT_EQ(write_all(room_fd, std::string(spare, 'r')), 0);
  ASSERT_EQ(::fsync(room_fd), 0);
  ::close(room_fd);
  int fill_fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fill_fd, 0);
  std::string chunk(65536, 'f');
  int error = 0;
  for (int i = 0; i < 1024 && error == 0; ++i) error = write_all(fill_fd, chunk);
  EXPECT_EQ(error, ENOSPC) << "the disk did not fill up";
  (void)::fsync(fill_fd);
  ::close(fill_fd);
  ASSERT_EQ(::unlink(room.c_str()), 0);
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
    fill_disk_but(disk.path(), 64 << 10);
    uint64_t free_before = free_bytes(disk.path());

    Status status = replace_file_contents(path, new_text);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "No space left on device (os error 28)");
    EXPECT_TRUE(contents(other) == old_text) << "the old content was changed";
    EXPECT_EQ(free_bytes(disk.path()), free_before);

    ASSERT_EQ(::unlink((disk / "fill").c_str()), 0);
    status = replace_file_contents(path, new_text);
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

  Status status = replace_file_contents(path, "new\n");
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
      Status written = replace_file_contents(path, "new\n");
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

    Status status = replace_file_contents(path, "new\n");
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

  Status status = replace_file_contents(path, "by the owner\n");
  ASSERT_TRUE(status.ok()) << status.error();
  status = as_ordinary_user([&] { return replace_file_contents(path, "by the other user\n"); });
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

  Status status = as_ordinary_user([&] { return replace_file_contents(path, "new\n"); });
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

  ASSERT_TRUE(replace_file_contents(link_to_link, "new\n").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/a.py");
  EXPECT_EQ(contents(target), "new\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.py", "link2.py", "real"}));
}

TEST(ReplaceFileContents, CreatesAMissingFileWithTheUsualMode) {
  TempDir dir;
  mode_t mask = ::umask(022);
  Status status = replace_file_contents(dir / "new.json", "{}");
  ::umask(mask);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(contents(dir / "new.json"), "{}");
  EXPECT_EQ(mode_of(dir / "new.json"), 0644u);
}

TEST(ReplaceFileContents, FailureLeavesNoTemporaryFile) {
  TempDir dir;
  // The rename over a directory fails after the temporary file has been written.
  dir.mkdir("pkg");
  Status status = replace_file_contents(dir / "pkg", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Is a directory (os error 21)");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pkg"});

  status = replace_file_contents(dir / "missing/a.py", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorkel
