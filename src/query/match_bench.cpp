// Matching cost against parsing cost on real Python: the tree walk evaluates the query at
// every named node, so its cost is measured next to parse + scopes alone.
//
// The corpus is every *.py file directly inside the directory named by
// VORKEL_BENCH_PYTHON_DIR (a Python standard library is a good one); without it a generated
// module stands in.

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "query/match.h"
#include "query/python_parser.h"
#include "query/query.h"
#include "query/resolver/build_scopes.h"
#include "query/resolver/scope_table.h"
#include "query/syntax_walk.h"

namespace vorkel {
namespace {

std::string generated_module() {
  std::string source = "import os\nimport numpy as np\nfrom json import dumps as d\n";
  for (int i = 0; i < 400; ++i) {
    std::string n = std::to_string(i);
    source += "class C" + n + "(Base):\n    def m(self, x, y=" + n + "):\n";
    source += "        print(x, os.path.join(y, 'p'), d({'k': x}))\n";
    source += "        return [np.array(v) for v in self.items if v > " + n + "]\n";
    source += "def f" + n + "(a, *b, **c):\n    np = a\n    return np.zeros(len(b))\n";
  }
  return source;
}

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> texts;
    const char* dir = std::getenv("VORKEL_BENCH_PYTHON_DIR");
    if (dir == nullptr) return std::vector<std::string>{generated_module()};
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().extension() == ".py") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      Result<std::string> text = read_text_file(path.string());
      if (text.ok()) texts.push_back(std::move(*text));
    }
    return texts;
  }();
  return files;
}

// On a shared machine the fastest repetition is the least disturbed one.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// Parses every file, builds its scopes, and hands both to `then`. Files with a syntax error
// are left out, as a run would stop at them.
template <typename Then>
void run_corpus(benchmark::State& state, Then then) {
  Result<PythonParser> parser = new_python_parser();
  if (!parser.ok()) {
    state.SkipWithError(parser.error().c_str());
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& text : corpus()) {
      Result<SyntaxTree> tree = parse_source(*parser, "bench.py", text);
      if (!tree.ok()) continue;
      bytes += static_cast<int64_t>(text.size());
      ScopeTable scopes = build_scopes(tree->root(), text);
      then(tree->root(), std::string_view(text), scopes);
    }
  }
  state.SetBytesProcessed(bytes);
}

void BM_ParseAndScopes(benchmark::State& state) {
  run_corpus(state, [](TSNode root, std::string_view, const ScopeTable& scopes) {
    benchmark::DoNotOptimize(root);
    benchmark::DoNotOptimize(scopes.scopes.size());
  });
}
BENCHMARK(BM_ParseAndScopes)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The query at every named node of a file, as the find run walks it; counts the nodes with
// at least one match.
size_t match_every_node(TSNode root, std::string_view source, const Query& query,
                        const ScopeTable& scopes) {
  size_t matches = !match_query(root, source, query, scopes).empty();
  NamedDescendants walk(root);
  while (std::optional<TSNode> node = walk.next()) {
    matches += !match_query(*node, source, query, scopes).empty();
  }
  return matches;
}

// The same walk without a query: the floor under every query.
size_t count_named_nodes(TSNode root) {
  size_t nodes = 1;
  NamedDescendants walk(root);
  while (walk.next()) ++nodes;
  return nodes;
}

// Parse + scopes + the walk with the query.
void BM_ParseScopesAndMatch(benchmark::State& state, const char* text) {
  Result<Query> query = parse_query(text, {});
  if (!query.ok()) {
    state.SkipWithError(query.error().c_str());
    return;
  }
  size_t matches = 0;
  run_corpus(state, [&](TSNode root, std::string_view source, const ScopeTable& scopes) {
    matches += match_every_node(root, source, *query, scopes);
  });
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

struct ParsedFile {
  std::string_view source;
  SyntaxTree tree;
  ScopeTable scopes;
};

// The corpus parsed once, for the benchmarks that time the walk alone.
const std::vector<ParsedFile>& parsed_corpus() {
  static const std::vector<ParsedFile> files = [] {
    std::vector<ParsedFile> parsed;
    Result<PythonParser> parser = new_python_parser();
    if (!parser.ok()) return parsed;
    for (const std::string& text : corpus()) {
      Result<SyntaxTree> tree = parse_source(*parser, "bench.py", text);
      if (!tree.ok()) continue;
      ScopeTable scopes = build_scopes(tree->root(), text);
      parsed.push_back(ParsedFile{text, std::move(tree).value(), std::move(scopes)});
    }
    return parsed;
  }();
  return files;
}

int64_t parsed_bytes() {
  int64_t bytes = 0;
  for (const ParsedFile& file : parsed_corpus()) bytes += static_cast<int64_t>(file.source.size());
  return bytes;
}

// The walk over every named node with no query at all.
void BM_WalkOnly(benchmark::State& state) {
  parsed_corpus();
  size_t nodes = 0;
  for (auto _ : state) {
    for (const ParsedFile& file : parsed_corpus()) nodes += count_named_nodes(file.tree.root());
  }
  state.SetBytesProcessed(parsed_bytes() * state.iterations());
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The walk with the query, over trees parsed beforehand: its share of the work above,
// without the noise of the parse.
void BM_MatchOnly(benchmark::State& state, const char* text) {
  Result<Query> query = parse_query(text, {});
  if (!query.ok()) {
    state.SkipWithError(query.error().c_str());
    return;
  }
  parsed_corpus();
  size_t matches = 0;
  for (auto _ : state) {
    for (const ParsedFile& file : parsed_corpus()) {
      matches += match_every_node(file.tree.root(), file.source, *query, file.scopes);
    }
  }
  state.SetBytesProcessed(parsed_bytes() * state.iterations());
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

#define VORKEL_MATCH_BENCHMARKS(name, text)             \
  BENCHMARK_CAPTURE(BM_ParseScopesAndMatch, name, text) \
      ->Unit(benchmark::kMillisecond)                   \
      ->ComputeStatistics("min", fastest);              \
  BENCHMARK_CAPTURE(BM_MatchOnly, name, text)           \
      ->Unit(benchmark::kMillisecond)                   \
      ->ComputeStatistics("min", fastest)

VORKEL_MATCH_BENCHMARKS(call_print, "call:print");
VORKEL_MATCH_BENCHMARKS(call_any, "call:*");
VORKEL_MATCH_BENCHMARKS(call_capture_with_argument, "call:$f AND argument:0:$a");
VORKEL_MATCH_BENCHMARKS(function_with_call, "function:* AND call:print");

}  // namespace
}  // namespace vorkel

BENCHMARK_MAIN();
