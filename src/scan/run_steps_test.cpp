#include "scan/run_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vorkel {
namespace {

// An allocation that fails on a worker is that file's error; the other files go on, and the
// process is not ended by an exception leaving the thread.
TEST(RunSteps, AnAllocationFailureIsTheFilesError) {
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) files.push_back("f" + std::to_string(i) + ".py");
  for (size_t workers : {1, 4}) {
    Result<std::unique_ptr<WorkerPool>> pool = WorkerPool::create(workers);
    ASSERT_TRUE(pool.ok()) << pool.error();
    std::vector<Result<std::string>> outcomes = parallel_parse_files(
        **pool, files, [](Result<PythonParser>&, const std::string& path) -> Result<std::string> {
          if (path.ends_with("7.py")) throw std::bad_alloc();
          return path;
        });
    ASSERT_EQ(outcomes.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      if (files[i].ends_with("7.py")) {
        ASSERT_FALSE(outcomes[i].ok());
        EXPECT_EQ(outcomes[i].error(), "out of memory");
      } else {
        ASSERT_TRUE(outcomes[i].ok());
        EXPECT_EQ(*outcomes[i], files[i]);
      }
    }
  }
}

}  // namespace
}  // namespace vorkel
