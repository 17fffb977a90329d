// The find run's per-file work and the whole run, over a corpus of Python files.
//
//   VORKEL_BENCH_CORPUS=PATH[:PATH...] vorkel_bench --benchmark_filter=FindRun
//
// Each PATH is a directory (or a file) scanned as a find root. Compare FindRun_MatchFile
// with ParseBench_Parse over the same corpus for what matching adds to parsing. Without the
// variable these benchmarks are skipped.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "bench_corpus.h"
#include "findings/match_file.h"
#include "query/syntax/python_parser.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"
#include "scan/find_run.h"

namespace vorkel {
namespace {

struct SourceFile {
  std::string path;
  std::string text;
};

// The files a find run would list under the roots, read once.
const std::vector<SourceFile>& corpus() {
  static const std::vector<SourceFile> files = [] {
    std::vector<SourceFile> out;
    for (const std::string& root : bench_corpus::corpus_paths()) {
      Result<FileSelector> selector = build_file_selector(root, {{}}, {}, false);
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

bool have_corpus(benchmark::State& state) {
  return bench_corpus::have_corpus(state, !corpus().empty());
}

int64_t corpus_bytes() {
  int64_t bytes = 0;
  for (const SourceFile& file : corpus()) bytes += static_cast<int64_t>(file.text.size());
  return bytes;
}

// Parse, scope table, and the query at every named node, one file after another.
void BM_FindRun_MatchFile(benchmark::State& state, const char* query_text) {
  if (!have_corpus(state)) return;
  Result<PythonParser> parser = new_python_parser();
  Result<Query> query = parse_query(query_text, {});
  if (!parser.ok() || !query.ok()) {
    state.SkipWithError("cannot set up the parser or the query");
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
BENCHMARK_CAPTURE(BM_FindRun_MatchFile, call_print, "call:print")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindRun_MatchFile, call_in_function, "call:os.path.join AND inside function:*")
    ->Unit(benchmark::kMillisecond);

// The whole run without the cache: discovery, reading, matching on the pool, the merge.
// Reads and matches every file again on each iteration; the corpus read above is not used.
void BM_FindRun_Run(benchmark::State& state) {
  std::vector<std::string> roots = bench_corpus::corpus_paths();
  if (!bench_corpus::have_corpus(state, !roots.empty())) return;
  Result<Query> query = parse_query("call:print", {});
  ScanOptions options;
  options.use_cache = false;
  options.num_workers = static_cast<uint64_t>(state.range(0));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& root : roots) {
      Result<std::vector<Finding>> findings = run_find(root, *query, options, {});
      if (!findings.ok()) {
        state.SkipWithError(findings.error().c_str());
        return;
      }
      found += findings->size();
    }
  }
  state.counters["findings"] = static_cast<double>(found);
}
BENCHMARK(BM_FindRun_Run)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorkel
