// Parsing and scope building over a corpus of Python files, in MB/s of source, and the tree
// walk that evaluates a query at every named node, measured against them.
//
//   VORKEL_BENCH_CORPUS=PATH[:PATH...] vorkel_bench --benchmark_filter=ParseBench
//
// Each PATH is a file or a directory searched for *.py; without the variable these
// benchmarks are skipped. Files that are not valid UTF-8 or do not parse are left out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/os/file_io.h"
#include "bench_corpus.h"
#include "query/match.h"
#include "query/query.h"
#include "query/resolver/build_scopes.h"
#include "query/resolver/resolve_name.h"
#include "query/syntax/python_parser.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {
namespace {

struct Corpus {
  std::vector<std::string> sources;
  size_t bytes = 0;
};

void add_file(const std::filesystem::path& path, PythonParser& parser, Corpus& corpus) {
  auto text = read_text_file(path.string());
  if (!text.ok()) return;
  if (!parse_source(parser, path.string(), *text).ok()) return;
  corpus.bytes += text->size();
  corpus.sources.push_back(std::move(*text));
}

Corpus load_corpus(const std::vector<std::string>& paths) {
  Corpus corpus;
  auto parser = new_python_parser();
  if (!parser.ok()) return corpus;
  for (const std::string& root : paths) {
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
      add_file(root, *parser, corpus);
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && it->path().extension() == ".py") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) add_file(file, *parser, corpus);
  }
  return corpus;
}

// Loaded once, on first use, and only read after.
const Corpus& corpus() {
  static const Corpus loaded = load_corpus(bench_corpus::corpus_paths());
  return loaded;
}

bool have_corpus(benchmark::State& state) {
  return bench_corpus::have_corpus(state, !corpus().sources.empty());
}

void set_bytes(benchmark::State& state, const Corpus& corpus) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
  state.counters["files"] = static_cast<double>(corpus.sources.size());
}

// Every file parsed with its scope table, set up before the measured loop.
struct ParsedFile {
  std::string_view source;
  SyntaxTree tree;
  ScopeTable table;
};

std::vector<ParsedFile> parse_corpus(const Corpus& corpus) {
  auto parser = new_python_parser();
  std::vector<ParsedFile> files;
  for (const std::string& source : corpus.sources) {
    SyntaxTree tree = parse_source(*parser, "bench.py", source).value();
    ScopeTable table = build_scopes(tree.root(), source);
    files.push_back(ParsedFile{source, std::move(tree), std::move(table)});
  }
  return files;
}

void BM_ParseBench_Parse(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus* corpus = &vorkel::corpus();
  auto parser = new_python_parser();
  for (auto _ : state) {
    for (const std::string& source : corpus->sources) {
      auto tree = parse_source(*parser, "bench.py", source);
      benchmark::DoNotOptimize(tree);
    }
  }
  set_bytes(state, *corpus);
}

void BM_ParseBench_BuildScopes(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus* corpus = &vorkel::corpus();
  std::vector<ParsedFile> files = parse_corpus(*corpus);
  for (auto _ : state) {
    for (const ParsedFile& file : files) {
      ScopeTable table = build_scopes(file.tree.root(), file.source);
      benchmark::DoNotOptimize(table);
    }
  }
  set_bytes(state, *corpus);
}

void BM_ParseBench_ParseAndBuildScopes(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus* corpus = &vorkel::corpus();
  auto parser = new_python_parser();
  for (auto _ : state) {
    for (const std::string& source : corpus->sources) {
      auto tree = parse_source(*parser, "bench.py", source);
      ScopeTable table = build_scopes(tree->root(), source);
      benchmark::DoNotOptimize(table);
    }
  }
  set_bytes(state, *corpus);
}

// Every call's callee resolved at the call, as a call pattern does while matching.
void BM_ParseBench_ResolveCalls(benchmark::State& state) {
  if (!have_corpus(state)) return;
  const Corpus* corpus = &vorkel::corpus();
  std::vector<ParsedFile> files = parse_corpus(*corpus);
  // Each file's calls with the text of their callees.
  std::vector<std::vector<std::pair<TSNode, std::string_view>>> calls(files.size());
  size_t call_count = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    TSTreeCursor cursor = ts_tree_cursor_new(files[i].tree.root());
    for (bool more = true; more;) {
      TSNode node = ts_tree_cursor_current_node(&cursor);
      if (std::string_view(ts_node_type(node)) == "call") {
        TSNode callee = ts_node_child_by_field_name(node, "function", 8);
        uint32_t start = ts_node_start_byte(callee);
        calls[i].emplace_back(node, files[i].source.substr(start, ts_node_end_byte(callee) - start));
      }
      if (ts_tree_cursor_goto_first_child(&cursor)) continue;
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (!ts_tree_cursor_goto_parent(&cursor)) {
          more = false;
          break;
        }
      }
    }
    ts_tree_cursor_delete(&cursor);
    call_count += calls[i].size();
  }
  for (auto _ : state) {
    for (size_t i = 0; i < files.size(); ++i) {
      for (const auto& [node, callee] : calls[i]) {
        Resolution resolution = resolve_dotted_name(files[i].table, node, callee);
        benchmark::DoNotOptimize(resolution);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * call_count));
}

// The query at every named node of a file, as the find run walks it; counts the nodes with
// at least one match.
size_t match_every_node(TSNode root, std::string_view source, const Query& query,
                        const ScopeTable& table) {
  size_t matches = !match_query(root, source, query, table).empty();
  NamedDescendants walk(root);
  while (std::optional<TSNode> node = walk.next()) {
    matches += !match_query(*node, source, query, table).empty();
  }
  return matches;
}

// The walk over every named node with no query: the floor under every query.
void BM_ParseBench_WalkNamedNodes(benchmark::State& state) {
  if (!have_corpus(state)) return;
  std::vector<ParsedFile> files = parse_corpus(corpus());
  size_t nodes = 0;
  for (auto _ : state) {
    for (const ParsedFile& file : files) {
      NamedDescendants walk(file.tree.root());
      for (nodes += 1; walk.next(); ++nodes) {
      }
    }
  }
  set_bytes(state, corpus());
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

// The benchmark's query; the benchmark is skipped when it does not parse.
std::optional<Query> benchmark_query(benchmark::State& state, const char* text) {
  Result<Query> query = parse_query(text, {});
  if (query.ok()) return std::move(query).value();
  state.SkipWithError(query.error().c_str());
  return std::nullopt;
}

// The walk with a query over trees parsed beforehand: what matching adds to parse + scopes.
void BM_ParseBench_MatchWalk(benchmark::State& state, const char* text) {
  if (!have_corpus(state)) return;
  std::optional<Query> query = benchmark_query(state, text);
  if (!query) return;
  std::vector<ParsedFile> files = parse_corpus(corpus());
  size_t matches = 0;
  for (auto _ : state) {
    for (const ParsedFile& file : files) {
      matches += match_every_node(file.tree.root(), file.source, *query, file.table);
    }
  }
  set_bytes(state, corpus());
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

// Parse + scopes + the walk with a query: the whole per-file work of a find run.
void BM_ParseBench_ParseScopesAndMatch(benchmark::State& state, const char* text) {
  if (!have_corpus(state)) return;
  std::optional<Query> query = benchmark_query(state, text);
  if (!query) return;
  auto parser = new_python_parser();
  for (auto _ : state) {
    for (const std::string& source : corpus().sources) {
      auto tree = parse_source(*parser, "bench.py", source);
      ScopeTable table = build_scopes(tree->root(), source);
      benchmark::DoNotOptimize(match_every_node(tree->root(), source, *query, table));
    }
  }
  set_bytes(state, corpus());
}

BENCHMARK(BM_ParseBench_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBench_BuildScopes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBench_ParseAndBuildScopes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBench_ResolveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBench_WalkNamedNodes)->Unit(benchmark::kMillisecond);

#define VORKEL_MATCH_BENCHMARKS(name, text)                                                \
  BENCHMARK_CAPTURE(BM_ParseBench_MatchWalk, name, text)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_ParseBench_ParseScopesAndMatch, name, text)->Unit(benchmark::kMillisecond)

VORKEL_MATCH_BENCHMARKS(call_print, "call:print");
VORKEL_MATCH_BENCHMARKS(call_any, "call:*");
VORKEL_MATCH_BENCHMARKS(call_capture_with_argument, "call:$f AND argument:0:$a");
VORKEL_MATCH_BENCHMARKS(function_with_call, "function:* AND call:print");

}  // namespace
}  // namespace vorkel

