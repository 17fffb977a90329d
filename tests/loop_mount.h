#pragma once

// A small file system of one test's own: an image file made with mkfs.<type> and mounted
// through a loop device, unmounted and removed when the test ends. For full disks and for
// file systems that lack a feature (ext2 reserves no room ahead). Needs the superuser, and
// mkfs.<type> and mount on the search path; where anything is missing nothing is mounted
// and `skip_reason` says why.
//
//   LoopMount disk("ext2", 4);
//   if (!disk.mounted()) GTEST_SKIP() << disk.skip_reason();

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/os/child_process.h"
#include "base/os/file_io.h"
#include "temp_dir.h"

namespace vorkel::testing {

class LoopMount {
 public:
  LoopMount(const std::string& type, int mebibytes) {
    if (::geteuid() != 0) {
      reason_ = "only the superuser mounts a file system";
      return;
    }
    std::string image = dir_ / "image";
    int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(mebibytes) << 20) == 0;
    if (fd >= 0) ::close(fd);
    path_ = dir_ / "mnt";
    if (!sized || ::mkdir(path_.c_str(), 0755) != 0) {
      reason_ = "could not make the image file";
      return;
    }
    // No room kept for the superuser, who runs these tests: the disk is full for everyone.
    mounted_ = run("mkfs." + type, {"-q", "-F", "-m", "0", image}) &&
               run("mount", {"-t", type, "-o", "loop", image, path_});
  }
  ~LoopMount() {
    // The loop device goes with the mount.
    if (mounted_ && ::umount(path_.c_str()) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& skip_reason() const { return reason_; }
  // The mounted file system's root.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Takes all free room but `spare` bytes, in a file "fill" at the root, which gives the room
  // back when it is removed.
  void fill_but(size_t spare) const {
    std::string room = *this / "room", fill = *this / "fill";
    int room_fd = ::open(room.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(room_fd, 0);
    ASSERT_EQ(write_all(room_fd, std::string(spare, 'r')), 0);
    ASSERT_EQ(::fsync(room_fd), 0);
    ::close(room_fd);
    int fill_fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fill_fd, 0);
    std::string chunk(65536, 'f');
    int error = 0;
    for (int i = 0; i < 1024 && error == 0; ++i) error = write_all(fill_fd, chunk);
    EXPECT_EQ(error, ENOSPC) << "the disk did not fill up";
    (void)::fsync(fill_fd);
    ::close(fill_fd);
    ASSERT_EQ(::unlink(room.c_str()), 0);
  }

 private:
  bool run(const std::string& program, const std::vector<std::string>& arguments) {
    Result<ChildOutput> ran = run_child_process(program, arguments, dir_.path());
    if (!ran.ok()) reason_ = program + " could not be started: " + ran.error();
    else if (!ran->success) reason_ = program + " failed: " + ran->err;
    return ran.ok() && ran->success;
  }

  test_files::TempDir dir_;  // holds the image and the mount point
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace vorkel::testing
