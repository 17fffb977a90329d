#include <benchmark/benchmark.h>

#include <cstdint>

#include "scan/worker_pool.h"

namespace vorkel {
namespace {

// Busy work whose size grows steeply toward the end of the list, like a tree with a few huge
// files sorted last: with fixed shares the last worker would do most of it.
uint64_t skewed_item(size_t index, size_t count) {
  size_t rounds = 20 + index * index / count / 4;
  uint64_t h = index;
  for (size_t i = 0; i < rounds; ++i) h = h * 6364136223846793005u + 1442695040888963407u;
  return h;
}

void BM_ParallelMapSkewed(benchmark::State& state) {
  const size_t workers = static_cast<size_t>(state.range(0));
  const size_t count = 20000;
  auto pool = WorkerPool::create(workers);
  if (!pool.ok()) {
    state.SkipWithError(pool.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto out = parallel_map(**pool, count, [] { return 0; },
                            [&](int&, size_t i) { return skewed_item(i, count); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_ParallelMapSkewed)->Arg(1)->Arg(2)->Arg(8)->UseRealTime();

}  // namespace
}  // namespace vorkel

BENCHMARK_MAIN();
