// End-to-end tests of the result cache file when several runs share it or a run cannot write
// it whole: runs of different requests over one tree at the same time, and the file size
// limit.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "binary_runner.h"

namespace vorkel {
namespace {

using testing::BinaryRequest;
using testing::BinaryResult;
using testing::BinaryRunner;

const std::string kRules = R"toml([[tool.vorkel.rules]]
id = "no-eval"
query = "call:eval"
message = "eval is unsafe"
)toml";

// One file that the runs below scan, and many that only an earlier run over the directory
// scanned: their entries stay in the cache, which then runs to a few megabytes, written in
// many pieces. The runs name the file itself, as a run walking the directory would also list
// the cache's temporary file, which another run may rename away under it.
void write_tree(const BinaryRunner& runner) {
  runner.write_file("pyproject.toml", kRules);
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += "print(\"line\", " + std::to_string(line) + ")\n";
    if (line % 3 == 0) text += "eval(\"" + std::to_string(line) + "\")\n";
  }
  runner.write_file("src/big.py", text);
  for (int i = 0; i < 200; ++i) {
    std::string other;
    for (int line = 0; line < 60; ++line)
      other += "print(\"module\", " + std::to_string(i) + ", " + std::to_string(line) + ")\n";
    runner.write_file("src/pkg/m" + std::to_string(i) + ".py", other);
  }
}

// The file's bytes, or nothing when it cannot be opened.
std::optional<std::string> read_whole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  close(fd);
  return data;
}

// Runs of different requests (finds of different queries, and a check) replace the shared
// cache file again and again while it is read: every read finds a whole JSON document. Each
// run reports what the request's first run reported.
TEST(CacheBinary, ConcurrentRunsNeverShowAPartialCacheFile) {
  constexpr int kRounds = 8;
  BinaryRunner runner;
  write_tree(runner);
  const std::vector<std::vector<std::string>> requests = {
      {"find", "src/big.py", "call:print"},
      {"find", "src/big.py", "call:eval"},
      {"find", "src/big.py", "call:$f", "--var", "f=print"},
      {"check", "src/big.py"},
  };
  // The cache gets the directory's files and then every request, each run once in turn, so
  // that the runs below spend their time mostly loading and saving it.
  ASSERT_EQ(runner.run({"find", "src", "call:print", "-q"}).status, 0);
  std::vector<BinaryResult> expected;
  for (const std::vector<std::string>& args : requests) {
    expected.push_back(runner.run(args));
    ASSERT_FALSE(expected.back().out.empty()) << expected.back();
  }
  const std::string cache_file = runner.path("src/.vorkel-cache.json");

  // One process per request, each running it kRounds times; it exits 0 when every run
  // reported what its first run did.
  std::vector<pid_t> children;
  for (size_t r = 0; r < requests.size(); ++r) {
    pid_t child = fork();
    if (child == 0) {
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        BinaryResult result = runner.run(requests[r]);
        if (result.out != expected[r].out || result.err != expected[r].err ||
            result.status != expected[r].status)
          ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0) << std::strerror(errno);
    children.push_back(child);
  }

  // Read as often as possible: a torn file may show only for a moment. A text the same as
  // the last one read is not decoded again.
  int reads = 0;
  std::string last;
  size_t running = children.size();
  while (running > 0) {
    std::optional<std::string> text = read_whole(cache_file);
    if (!text) {
      ADD_FAILURE() << "the cache file was missing";
      break;
    }
    ++reads;
    if (*text != last && !nlohmann::json::accept(*text)) {
      ADD_FAILURE() << "a read found " << text->size() << " bytes that are not whole JSON";
      break;
    }
    last = std::move(*text);
    for (pid_t& child : children) {
      int status = 0;
      if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a run of request " << (&child - children.data()) << " reported otherwise";
        child = 0;
        --running;
      }
    }
  }
  for (pid_t child : children) {
    if (child > 0) waitpid(child, nullptr, 0);
  }
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(nlohmann::json::accept(runner.read_file("src/.vorkel-cache.json")));
}

// Under a file size limit lower than the cache text, the save fails as any failed save does:
// the run reports what it found with its usual status, the cache file keeps its old text,
// and only the temporary file, cut at the limit, is left to the next save.
TEST(CacheBinary, FileSizeLimitFailsOnlyTheSave) {
  constexpr uint64_t kLimit = 64 << 10;
  const std::vector<std::vector<std::string>> requests = {
      {"find", "src", "call:eval"},
      {"check", "src"},
  };
  for (const std::vector<std::string>& args : requests) {
    SCOPED_TRACE(args[0]);
    BinaryRunner runner;
    runner.write_file("pyproject.toml", kRules);
    runner.write_file("src/a.py", "eval(1)\n");
    ASSERT_EQ(runner.run(args).signal, 0);
    const std::string old_cache = runner.read_file("src/.vorkel-cache.json");
    ASSERT_LT(old_cache.size(), kLimit);
    std::string text;
    for (int line = 0; line < 2000; ++line) text += "eval(" + std::to_string(line) + ")\n";
    runner.write_file("src/b.py", text);
    std::vector<std::string> without_cache = args;
    without_cache.push_back("--no-cache");
    BinaryResult expected = runner.run(without_cache);

    BinaryRequest request;
    request.args = args;
    request.rlimits[RLIMIT_FSIZE] = kLimit;
    BinaryResult limited = runner.run(request);
    EXPECT_EQ(limited.signal, 0);
    EXPECT_TRUE(limited.out == expected.out) << "the findings differ";
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.status, expected.status);
    EXPECT_TRUE(runner.read_file("src/.vorkel-cache.json") == old_cache);
    EXPECT_EQ(std::filesystem::file_size(runner.path("src/.vorkel-cache.json.tmp")), kLimit);

    // Without the limit the next save takes the temporary file over.
    BinaryResult unlimited = runner.run(args);
    EXPECT_TRUE(unlimited.out == expected.out) << "the findings differ";
    EXPECT_GT(runner.read_file("src/.vorkel-cache.json").size(), kLimit);
    EXPECT_FALSE(std::filesystem::exists(runner.path("src/.vorkel-cache.json.tmp")));
  }
}

}  // namespace
}  // namespace vorkel
