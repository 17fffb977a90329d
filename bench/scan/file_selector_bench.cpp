/*
 * Times two path operations of a scan: testing 1000 generated paths against a file selector built
 * from two include groups and one exclude, and sorting paths with path_components_less. Both
 * benchmarks take their input from sample_paths and report items processed per path.
 */
#include <benchmark/benchmark.h>

#include <algorithm>

#include "base/path_components.h"
#include "scan/file_selector.h"

namespace vorkel {
namespace {

// Paths spread over 37 packages and 11 subdirectories, and every fifth one is a test file; for
// example, i = 10 gives "pkg10/sub10/mod_10_test.py".
std::vector<std::string> sample_paths(size_t count) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i)
    paths.push_back("pkg" + std::to_string(i % 37) + "/sub" + std::to_string(i % 11) + "/mod_" +
                    std::to_string(i) + (i % 5 == 0 ? "_test.py" : ".py"));
  return paths;
}

// The per-rule test of the check run: every file against every rule's selector.
void BM_IsSelected(benchmark::State& state) {
  Result<FileSelector> selector =
      build_file_selector(".", {{"pkg1*/**", "pkg2*/**"}, {"**/*_test.py"}}, {"**/gen/**"}, false);
  std::vector<std::string> paths = sample_paths(1000);
  for (auto _ : state)
    for (const std::string& path : paths) benchmark::DoNotOptimize(is_selected(*selector, path));
  state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_IsSelected);

void BM_SortByComponents(benchmark::State& state) {
  std::vector<std::string> paths = sample_paths(static_cast<size_t>(state.range(0)));
  std::reverse(paths.begin(), paths.end());
  for (auto _ : state) {
    // Sorting a fresh copy each iteration makes every pass start from the same reversed input
    // rather than from the previous pass's sorted output.
    std::vector<std::string> copy = paths;
    std::sort(copy.begin(), copy.end(),
              [](const std::string& a, const std::string& b) { return path_components_less(a, b); });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByComponents)->Arg(10000);

}  // namespace
}  // namespace vorkel
