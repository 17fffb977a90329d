#pragma once

// The corpus the micro-benchmarks measure: the paths named by VORKEL_BENCH_CORPUS, each a
// Python file or a directory. Without the variable every corpus benchmark is skipped.

#include <benchmark/benchmark.h>

#include "corpus_paths.h"

namespace vorkel::bench_corpus {

// False, with the benchmark skipped and told why, when there is nothing to measure.
inline bool have_corpus(benchmark::State& state, bool loaded) {
  if (loaded) return true;
  state.SkipWithError("set VORKEL_BENCH_CORPUS to Python files or directories");
  return false;
}

}  // namespace vorkel::bench_corpus
