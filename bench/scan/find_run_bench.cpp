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

#include "corpus_files.h"
#include "findings/match_file.h"
#include "query/syntax/python_parser.h"
#include "scan/find_run.h"

namespace vorkel {
namespace {

using bench_corpus::SourceFile;

const std::vector<SourceFile>& corpus() { return bench_corpus::corpus_files(); }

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
