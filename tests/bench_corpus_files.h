#pragma once

// The Python files of the benchmark corpus, for tests that run over real code: the paths in
// VORKEL_BENCH_CORPUS (files or directories, separated by ':'), else .bench-corpus/ at the
// root of the source tree once bench/run has made it. Sorted; empty when there is none, and
// the tests then skip.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorkel::test_files {

inline std::vector<std::filesystem::path> bench_corpus_files() {
  std::vector<std::filesystem::path> roots;
  const char* variable = std::getenv("VORKEL_BENCH_CORPUS");
  std::string_view rest = variable ? variable : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    if (colon != 0) roots.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (roots.empty()) roots.emplace_back(std::filesystem::path(VORKEL_SOURCE_DIR) / ".bench-corpus");
  std::vector<std::filesystem::path> files;
  for (const auto& root : roots) {
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
      if (std::filesystem::is_regular_file(root, error)) files.push_back(root);
      continue;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".py" && it->is_regular_file(error)) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vorkel::test_files
