#pragma once

// The paths named by VORKEL_BENCH_CORPUS, each a Python file or a directory: the corpus of
// the micro-benchmarks, and of the tests that run over real code.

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

}  // namespace vorkel::bench_corpus
