/*
 * Lists each corpus root's files with a file selector built for that root and the scan's
 * discovery, and keeps each readable file's path and text; the list is built on the first call and
 * shared by every later caller.
 */
#pragma once

// The corpus's Python files as a run would list them, read once per benchmark program.

#include <string>
#include <utility>
#include <vector>

#include "base/os/file_io.h"
#include "bench_corpus.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"

namespace vorkel::bench_corpus {

struct SourceFile {
  std::string path;
  std::string text;
};

inline const std::vector<SourceFile>& corpus_files() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> out;
    for (const std::string& root : corpus_paths()) {
      Result<FileSelector> selector = build_file_selector(root, {{}}, {}, false);
      // A root whose selector or listing fails, or a file that cannot be read, is dropped, so the
      // list may be empty.
      if (!selector.ok()) continue;
      Result<std::vector<std::string>> paths = discover_files(root, *selector);
      if (!paths.ok()) continue;
      for (const std::string& path : *paths) {
        Result<std::string> text = read_text_file(path);
        if (text.ok()) out.push_back({path, std::move(*text)});
      }
    }
    return out;
  }();
  return files;
}

}  // namespace vorkel::bench_corpus
