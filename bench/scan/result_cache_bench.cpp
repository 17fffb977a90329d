/*
 * Measures the result cache's costs: encoding and decoding synthetic cache data, loading and
 * saving a real cache file named by VORKEL_BENCH_CACHE, and marking keys shared by listed files.
 * large_cache fills a ResultCache through store_results and hands its data to the encode and
 * decode benchmarks. The file benchmarks share bench_cache_text, which skips them with an error
 * when the variable is unset or the file cannot be read.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scan/cache_file.h"
#include "scan/cache_reader.h"
#include "scan/cache_writer.h"
#include "scan/result_cache.h"

namespace vorkel {
namespace {

// A cache of many files with a few findings each, as a large repository leaves behind.
CacheData large_cache(int files) {
  ResultCache cache;
  for (int i = 0; i < files; ++i) {
    // For example, i = 100 gives "pkg3/module_100.py", since 100 % 97 = 3.
    std::string key = "pkg" + std::to_string(i % 97) + "/module_" + std::to_string(i) + ".py";
    for (int r = 0; r < 2; ++r) {
      std::vector<Finding> list;
      for (int k = 0; k < 3; ++k) {
        Finding f;
        f.path = "src/" + key;
        f.line = static_cast<uint64_t>(k * 10 + 1);
        f.column = 5;
        f.text = "requests.get(url, timeout=None)";
        f.rule_id = "rule-" + std::to_string(r);
        f.message = "set a timeout";
        f.severity = "warning";
        list.push_back(std::move(f));
      }
      // Two result sets per file, one per rule, each holding three findings: Arg(20000) therefore
      // caches 40000 result sets and 120000 findings.
      store_results(cache, key, "e71fa2190541574b7bab84f7414251ac",
                    "resolver-v1|check|rule-" + std::to_string(r), list);
    }
  }
  // Only the data goes on to the benchmarks; the ResultCache that built it is dropped.
  return std::move(cache.data);
}

void BM_EncodeCache(benchmark::State& state) {
  CacheData data = large_cache(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(encode_cache_data(data));
}
BENCHMARK(BM_EncodeCache)->Arg(1000)->Arg(20000);

void BM_DecodeCache(benchmark::State& state) {
  // Encoded once, outside the loop, so that only decoding is timed.
  std::string text = *encode_cache_data(large_cache(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(decode_cache_data(text));
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_DecodeCache)->Arg(1000)->Arg(20000);

// A cache file a real run left behind, named by VORKEL_BENCH_CACHE: what loading and saving
// it cost, apart from the rest of the run.
std::optional<std::string> bench_cache_text(benchmark::State& state) {
  const char* path = std::getenv("VORKEL_BENCH_CACHE");
  // An unset variable becomes a failed Result, so both cases reach the same skip below.
  Result<std::string> text = path ? read_cache_file(path) : Result<std::string>(fail("unset"));
  if (text.ok()) return std::move(*text);
  state.SkipWithError("set VORKEL_BENCH_CACHE to a cache file");
  return std::nullopt;
}

void BM_LoadCacheFile(benchmark::State& state) {
  std::optional<std::string> text = bench_cache_text(state);
  if (!text) return;
  // Each iteration rereads the file, so the time covers reading plus decoding; the earlier read
  // supplies the byte count for the throughput figure.
  const char* path = std::getenv("VORKEL_BENCH_CACHE");
  for (auto _ : state) {
    Result<std::string> read = read_cache_file(path);
    benchmark::DoNotOptimize(decode_cache_data(*read));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text->size()) * state.iterations());
}
BENCHMARK(BM_LoadCacheFile)->Unit(benchmark::kMillisecond);

void BM_SaveCacheFile(benchmark::State& state) {
  std::optional<std::string> text = bench_cache_text(state);
  if (!text) return;
  ResultCache cache;
  cache.data = *decode_cache_data(*text);
  // mkdtemp rewrites the trailing six X characters in place, which is why it is given
  // directory.data().
  std::string directory = std::filesystem::temp_directory_path() / "vorkel-bench-XXXXXX";
  if (!::mkdtemp(directory.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  cache.cache_file = directory + "/.vorkel-cache.json";
  for (auto _ : state) benchmark::DoNotOptimize(save_cache(cache));
  state.SetBytesProcessed(static_cast<int64_t>(text->size()) * state.iterations());
  // Cleanup runs after timing: the written cache file first, then the directory that held it.
  std::remove(cache.cache_file.c_str());
  ::rmdir(directory.c_str());
}
BENCHMARK(BM_SaveCacheFile)->Unit(benchmark::kMillisecond);

// The keys several listed files share, marked before the pool starts. The second argument
// puts one name with a backslash in the list, which makes every key be computed.
void BM_MarkSharedKeys(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < state.range(0); ++i)
    files.push_back("src/pkg" + std::to_string(i % 97) + "/module_" + std::to_string(i) + ".py");
  if (state.range(1)) files.push_back("src/pkg0\\module_0.py");
  for (auto _ : state) {
    // A fresh cache on each iteration keeps marks from the previous pass from carrying over.
    ResultCache cache;
    // Every listed file lies under this root, since each path starts with "src/".
    cache.root = "src";
    mark_shared_keys(cache, files);
    benchmark::DoNotOptimize(cache.shared_keys);
  }
}
BENCHMARK(BM_MarkSharedKeys)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorkel
