// What matching adds to parsing per file, and the whole find run over a tree.
//
// The corpus is every *.py file below the directory named by VORKEL_BENCH_PYTHON_DIR (a
// Python standard library is a good one); without it a generated module stands in, and the
// run benchmarks scan a generated tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "query/python_parser.h"
#include "query/resolver/build_scopes.h"
#include "scan/find_run.h"
#include "scan/match_file.h"

namespace vorkel {
namespace {

std::string generated_module() {
  std::string source = "import os\nimport numpy as np\n";
  for (int i = 0; i < 400; ++i) {
    std::string n = std::to_string(i);
    source += "class C" + n + "(Base):\n    def m(self, x, y=" + n + "):\n";
    source += "        print(x, os.path.join(y, 'p'))\n";
    source += "        return [np.array(v) for v in self.items if v > " + n + "]\n";
  }
  return source;
}

const char* corpus_dir() { return std::getenv("VORKEL_BENCH_PYTHON_DIR"); }

struct SourceFile {
  std::string path;
  std::string text;
};

const std::vector<SourceFile>& corpus() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> out;
    const char* dir = corpus_dir();
    if (dir == nullptr) return std::vector<SourceFile>{{"generated.py", generated_module()}};
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (!it->is_regular_file() || it->path().extension() != ".py") continue;
      Result<std::string> text = read_text_file(it->path().string());
      if (text.ok()) out.push_back({it->path().string(), std::move(*text)});
    }
    std::sort(out.begin(), out.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return out;
  }();
  return files;
}

int64_t corpus_bytes() {
  int64_t bytes = 0;
  for (const SourceFile& file : corpus()) bytes += static_cast<int64_t>(file.text.size());
  return bytes;
}

void BM_ParseOnly(benchmark::State& state) {
  Result<PythonParser> parser = new_python_parser();
  for (auto _ : state) {
    for (const SourceFile& file : corpus()) {
      Result<SyntaxTree> tree = parse_source(*parser, file.path, file.text);
      benchmark::DoNotOptimize(tree.ok());
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndScopes(benchmark::State& state) {
  Result<PythonParser> parser = new_python_parser();
  for (auto _ : state) {
    for (const SourceFile& file : corpus()) {
      Result<SyntaxTree> tree = parse_source(*parser, file.path, file.text);
      if (!tree.ok()) continue;
      ScopeTable scopes = build_scopes(tree->root(), file.text);
      benchmark::DoNotOptimize(scopes.scopes.size());
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}
BENCHMARK(BM_ParseAndScopes)->Unit(benchmark::kMillisecond);

// Parse, scopes, and the query at every named node.
void BM_MatchFile(benchmark::State& state, const char* query_text) {
  Result<PythonParser> parser = new_python_parser();
  Result<Query> query = parse_query(query_text, {});
  if (!query.ok()) {
    state.SkipWithError(query.error().c_str());
    return;
  }
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const SourceFile& file : corpus()) {
      Result<std::vector<Finding>> findings = match_file(*parser, file.path, file.text, *query, {});
      if (findings.ok()) found += findings->size();
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
  state.counters["findings"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_MatchFile, call_print, "call:print")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchFile, call_in_function, "call:os.path.join AND inside function:*")
    ->Unit(benchmark::kMillisecond);

// A generated tree of modules, made once, for the run benchmarks without a corpus.
std::string generated_tree() {
  static const std::string root = [] {
    std::string dir = std::filesystem::temp_directory_path() / "vorkel-find-run-bench";
    std::string module = generated_module();
    for (int d = 0; d < 8; ++d) {
      std::filesystem::create_directories(dir + "/pkg" + std::to_string(d));
      for (int f = 0; f < 25; ++f) {
        std::ofstream out(dir + "/pkg" + std::to_string(d) + "/m" + std::to_string(f) + ".py");
        out << module;
      }
    }
    return dir;
  }();
  return root;
}

// The whole run without the cache: discovery, reading, matching on the pool, the merge.
void BM_RunFind(benchmark::State& state) {
  std::string root = corpus_dir() ? corpus_dir() : generated_tree();
  Result<Query> query = parse_query("call:print", {});
  ScanOptions options;
  options.use_cache = false;
  options.num_workers = static_cast<uint64_t>(state.range(0));
  size_t found = 0;
  for (auto _ : state) {
    Result<std::vector<Finding>> findings = run_find(root, *query, options, {});
    if (!findings.ok()) {
      state.SkipWithError(findings.error().c_str());
      return;
    }
    found = findings->size();
  }
  state.counters["findings"] = static_cast<double>(found);
}
BENCHMARK(BM_RunFind)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorkel
