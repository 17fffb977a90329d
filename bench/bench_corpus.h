#pragma once

// The corpus the micro-benchmarks measure: the paths named by VORKEL_BENCH_CORPUS, each a
// Python file or a directory. Without the variable every corpus benchmark is skipped.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vorkel::bench_corpus {

// The variable's paths in order, split at ':'; empty parts are ignored.
inline std::vector<std::string> corpus_paths() {
  std::vector<std::string> paths;
  const char* text = std::getenv("VORKEL_BENCH_CORPUS");
  std::string_view rest = text ? text : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    if (colon != 0) paths.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return paths;
}

// False, with the benchmark skipped and told why, when there is nothing to measure.
inline bool have_corpus(benchmark::State& state, bool loaded) {
  if (loaded) return true;
  state.SkipWithError("set VORKEL_BENCH_CORPUS to Python files or directories");
  return false;
}

}  // namespace vorkel::bench_corpus
