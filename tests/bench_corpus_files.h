#pragma once

// The Python files of the benchmark corpus, for tests that run over real code: the paths in
// VORKEL_BENCH_CORPUS (files or directories, separated by ':'), else .bench-corpus/ at the
// root of the source tree once bench/run has made it. Sorted; empty when there is none, and
// the tests then skip.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "corpus_paths.h"

namespace vorkel::test_files {

inline std::vector<std::filesystem::path> bench_corpus_files() {
  std::vector<std::filesystem::path> roots;
  for (const std::string& path : bench_corpus::corpus_paths()) roots.emplace_back(path);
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
