// End-to-end tests of the result cache file when several runs share it or a run cannot write
// it whole: runs of different requests over one tree at the same time, and the file size
// limit.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#if defined(__SANITIZE_ADDRESS__)
// Every run is many times slower under AddressSanitizer: there a smaller cache and fewer
// rounds keep the test short, and catching the race is left to the plain build.
constexpr int kOtherFiles = 40;
constexpr int kRounds = 1;
#else
constexpr int kOtherFiles = 250;
constexpr int kRounds = 6;
#endif

const std::string kRules = R"toml([[tool.vorkel.rules]]
id = "no-eval"
query = "call:eval"
message = "eval is unsafe"
)toml";

// A file for the runs below to scan, and a cache that an earlier request left for many
// other files: the runs keep those entries, so each writes a cache of some megabytes, in
// many pieces. The runs name the file itself, as a run walking the directory would also
// list the cache's temporary file, which another run may rename away under it.
void write_tree(const BinaryRunner& runner) {
  runner.write_file("pyproject.toml", kRules);
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += "print(\"line\", " + std::to_string(line) + ")\n";
    if (line % 3 == 0) text += "eval(\"" + std::to_string(line) + "\")\n";
  }
  runner.write_file("src/big.py", text);
  nlohmann::json files = nlohmann::json::object();
  for (int i = 0; i < kOtherFiles; ++i) {
    const std::string path = "other/m" + std::to_string(i) + ".py";
    nlohmann::json findings = nlohmann::json::array();
    for (int line = 1; line <= 60; ++line)
      findings.push_back({{"path", path}, {"line", line}, {"column", 1}, {"text", "print()"}});
    files[path] = {{"hash", std::string(32, '0')}, {"results", {{"another request", findings}}}};
  }
  runner.write_file("src/.vorkel-cache.json",
                    nlohmann::json({{"version", 3}, {"files", files}}).dump(2));
}

// The file's bytes, or nothing when it cannot be opened. Read with as few calls as the size
// allows, so that what is read is what the file held at one moment.
std::optional<std::string> read_whole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::string data(fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) + 65536 : 65536,
                   '\0');
  size_t size = 0;
  ssize_t n;
  while ((n = read(fd, data.data() + size, data.size() - size)) > 0) {
    size += static_cast<size_t>(n);
    if (size == data.size()) data.resize(2 * size);
  }
  close(fd);
  data.resize(size);
  return data;
}

// Runs of different requests (finds of different queries, and a check) replace the shared
// cache file again and again while it is read. Once each request has run, every run loads
// the same cache and saves it unchanged: so every read finds that same whole text, and so
// does every run, which would otherwise take a torn file for an empty cache and drop all
// entries but its own. Each run reports what the request's first run reported.
TEST(CacheBinary, ConcurrentRunsNeverShowAHalfWrittenCacheFile) {
  constexpr size_t kProcessesPerRequest = 3;
  BinaryRunner runner;
  write_tree(runner);
  const std::vector<std::vector<std::string>> requests = {
      {"find", "src/big.py", "call:print"},
      {"find", "src/big.py", "call:eval"},
      {"find", "src/big.py", "call:$f", "--var", "f=print"},
      {"check", "src/big.py"},
  };
  std::vector<BinaryResult> expected;
  for (const std::vector<std::string>& args : requests) {
    expected.push_back(runner.run(args));
    ASSERT_FALSE(expected.back().out.empty()) << expected.back();
  }
  const std::string cache_file = runner.path("src/.vorkel-cache.json");
  const std::string cache_text = runner.read_file("src/.vorkel-cache.json");
  ASSERT_TRUE(nlohmann::json::accept(cache_text));

  // Processes that each run one request kRounds times, and exit 0 when every run reported
  // what the request's first run did.
  std::vector<pid_t> children;
  for (size_t p = 0; p < kProcessesPerRequest * requests.size(); ++p) {
    const size_t r = p % requests.size();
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

  // Read as often as possible: a torn file may show only for a moment.
  bool torn = false;
  size_t running = children.size();
  while (running > 0) {
    std::optional<std::string> text = torn ? std::nullopt : read_whole(cache_file);
    if (!torn && text != cache_text) {
      ADD_FAILURE() << (!text                              ? "the cache file was missing"
                        : nlohmann::json::accept(*text) ? "a read found another cache"
                                                          : "a read found a torn cache file")
                    << " (" << (text ? text->size() : 0) << " bytes)";
      torn = true;
    }
    for (pid_t& child : children) {
      int status = 0;
      if (child > 0 && waitpid(child, &status, torn ? 0 : WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a run of request " << (&child - children.data()) % requests.size()
            << " reported otherwise";
        child = 0;
        --running;
      }
    }
  }
  EXPECT_TRUE(runner.read_file("src/.vorkel-cache.json") == cache_text)
      << "the cache file lost entries";
}

// Under a file size limit lower than the cache text, the save fails as any failed save does:
// the run reports what it found with its usual status, the cache file keeps its old text,
// and the temporary file, cut at the limit, is removed.
TEST(CacheBinary, FileSizeLimitFailsOnlyTheSave) {
  constexpr uint64_t kLimit = 16 << 10;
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
    for (int line = 0; line < 400; ++line) text += "eval(" + std::to_string(line) + ")\n";
    runner.write_file("src/b.py", text);
    std::vector<std::string> without_cache = args;
    without_cache.push_back("--no-cache");
    BinaryResult expected = runner.run(without_cache);

    BinaryRequest request;
    request.args = args;
    request.resource_limits = {{RLIMIT_FSIZE, kLimit}};
    BinaryResult limited = runner.run(request);
    EXPECT_EQ(limited.signal, 0);
    EXPECT_TRUE(limited.out == expected.out) << "the findings differ";
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.status, expected.status);
    EXPECT_TRUE(runner.read_file("src/.vorkel-cache.json") == old_cache);
    EXPECT_FALSE(std::filesystem::exists(runner.path("src/.vorkel-cache.json.tmp")));

    BinaryResult unlimited = runner.run(args);
    EXPECT_TRUE(unlimited.out == expected.out) << "the findings differ";
    EXPECT_GT(runner.read_file("src/.vorkel-cache.json").size(), kLimit);
    EXPECT_FALSE(std::filesystem::exists(runner.path("src/.vorkel-cache.json.tmp")));
  }
}

}  // namespace
}  // namespace vorkel
