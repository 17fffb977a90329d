#pragma once

// The Python files of the benchmark corpus, for tests that run over real code: the paths in
// VORKEL_BENCH_CORPUS (files or directories, separated by ':'), else .bench-corpus/ at the
// root of the source tree once bench/run has made it, each listed as `find` lists it. Sorted;
// empty when there is none, and the tests then skip.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_paths.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"

namespace vorkel::test_files {

inline std::vector<std::filesystem::path> bench_corpus_files() {
  std::vector<std::string> roots = bench_corpus::corpus_paths();
  if (roots.empty()) roots.push_back(std::string(VORKEL_SOURCE_DIR) + "/.bench-corpus");
  std::vector<std::filesystem::path> files;
  for (const std::string& root : roots) {
    if (!std::filesystem::exists(root)) continue;
    Result<FileSelector> selector = build_file_selector(root, {{}}, {}, false);
    if (!selector.ok()) continue;
    Result<std::vector<std::string>> paths = discover_files(root, *selector);
    if (!paths.ok()) continue;
    files.insert(files.end(), paths->begin(), paths->end());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vorkel::test_files
