#include "rewrite/locked_file.h"

#include <sys/file.h>

#include <gtest/gtest.h>

#include <chrono>

#include "lock_holder.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// Anyone who can read a file can hold a lock on it (flock -s), and a stopped run keeps its
// own (an exclusive one): the lock is waited for a bounded time (cut short here), then the
// file is refused, named. Once the holder has let go, the file is locked and read.
TEST(LockedFile, LockHeldByAnotherProcessIsWaitedForABoundedTime) {
  const std::chrono::milliseconds patience(100);
  for (int held : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(held == LOCK_SH ? "shared" : "exclusive");
    test_files::TempDir dir;
    dir.write("m.py", "x = 1\n");
    testing::LockHolder holder(dir / "m.py", held);
    ASSERT_TRUE(holder.holding());

    Result<LockedFile> refused = LockedFile::open_and_read(dir / "m.py", "shown.py", patience);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "could not lock shown.py: another process holds it");

    holder.let_go();
    Result<LockedFile> file = LockedFile::open_and_read(dir / "m.py", "shown.py", patience);
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file->text().has_value());
    EXPECT_EQ(*file->text(), "x = 1\n");
  }
}

}  // namespace
}  // namespace vorkel
