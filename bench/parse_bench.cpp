// Parsing and scope building over a corpus of Python files, in MB/s of source.
//
//   vorkel_bench [benchmark flags] PATH...      (files, or directories searched for *.py)
//
// With no PATH the corpus comes from VORKEL_BENCH_CORPUS (paths separated by ':'); with
// neither, the parse benchmarks are not registered. Files that are not valid UTF-8 or do not
// parse are left out of the corpus. This file holds the benchmark executable's main; other
// *_bench.cpp files register their benchmarks with BENCHMARK() as usual.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "query/python_parser.h"
#include "query/resolver/build_scopes.h"
#include "query/resolver/resolve_name.h"

namespace vorkel {
namespace {

// Sources are kept whole for the timed loops; bytes sums only the files that were added and feeds
// the MB/s figure.
struct Corpus {
  std::vector<std::string> sources;
  size_t bytes = 0;
};

// Each file is read and parsed once before any benchmark runs, and one that is not readable text
// or does not parse is dropped; later benchmarks can then call value() or dereference on a reparse
// of any kept source.
void add_file(const std::filesystem::path& path, PythonParser& parser, Corpus& corpus) {
  auto text = read_text_file(path.string());
  if (!text.ok()) return;
  if (!parse_source(parser, path.string(), *text).ok()) return;
  corpus.bytes += text->size();
  corpus.sources.push_back(std::move(*text));
}

// Roots are taken in order, and a root that is not a directory (or cannot be checked) is tried as
// a single file. If no parser can be made the corpus stays empty, which main treats as nothing to
// register.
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
    // An error while iterating ends this directory's walk but keeps the files already found.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && it->path().extension() == ".py") files.push_back(it->path());
    }
    // Sorting makes the corpus order, and so each iteration's work order, independent of the file
    // system's listing order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) add_file(file, *parser, corpus);
  }
  return corpus;
}

// Bytes processed are iterations times corpus bytes: for example, 3 iterations over 2 MB report 6
// MB.
void set_bytes(benchmark::State& state, const Corpus& corpus) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
  state.counters["files"] = static_cast<double>(corpus.sources.size());
}

// One parser is made outside the timed loop and reused for every source.
void parse_only(benchmark::State& state, const Corpus* corpus) {
  auto parser = new_python_parser();
  for (auto _ : state) {
    for (const std::string& source : corpus->sources) {
      auto tree = parse_source(*parser, "bench.py", source);
      benchmark::DoNotOptimize(tree);
    }
  }
  set_bytes(state, *corpus);
}

// Trees are parsed before the timed loop so only scope building is measured; trees[i] pairs with
// sources[i] by index.
void build_scopes_only(benchmark::State& state, const Corpus* corpus) {
  auto parser = new_python_parser();
  std::vector<SyntaxTree> trees;
  for (const std::string& source : corpus->sources) trees.push_back(parse_source(*parser, "bench.py", source).value());
  for (auto _ : state) {
    for (size_t i = 0; i < trees.size(); ++i) {
      ScopeTable table = build_scopes(trees[i].root(), corpus->sources[i]);
      benchmark::DoNotOptimize(table);
    }
  }
  set_bytes(state, *corpus);
}

// Both steps run per source inside the timed loop; tree-> relies on add_file having already seen
// this source parse.
void parse_and_build_scopes(benchmark::State& state, const Corpus* corpus) {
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
void resolve_calls(benchmark::State& state, const Corpus* corpus) {
  // Each call is kept with its callee's text as a view into the corpus source, and the node points
  // into this file's tree, so the tree travels with it.
  struct File {
    SyntaxTree tree;
    ScopeTable table;
    std::vector<std::pair<TSNode, std::string_view>> calls;
  };
  auto parser = new_python_parser();
  std::vector<File> files;
  size_t call_count = 0;
  for (const std::string& source : corpus->sources) {
    File file;
    file.tree = parse_source(*parser, "bench.py", source).value();
    file.table = build_scopes(file.tree.root(), source);
    TSTreeCursor cursor = ts_tree_cursor_new(file.tree.root());
    // Preorder walk: go to a first child if there is one; otherwise go to the next sibling,
    // climbing to parents until one has a sibling. Climbing past the root ends the walk.
    for (bool more = true; more;) {
      TSNode node = ts_tree_cursor_current_node(&cursor);
      if (std::string_view(ts_node_type(node)) == "call") {
        // 8 is the length of "function"; the callee text is cut from the source by the field's
        // byte offsets.
        TSNode callee = ts_node_child_by_field_name(node, "function", 8);
        uint32_t start = ts_node_start_byte(callee);
        file.calls.emplace_back(node, std::string_view(source).substr(start, ts_node_end_byte(callee) - start));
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
    call_count += file.calls.size();
    files.push_back(std::move(file));
  }
  // Only resolution is timed; parsing, scopes and the call lists are set up once above.
  for (auto _ : state) {
    for (const File& file : files) {
      for (const auto& [node, callee] : file.calls) {
        Resolution resolution = resolve_dotted_name(file.table, node, callee);
        benchmark::DoNotOptimize(resolution);
      }
    }
  }
  // Items are resolutions: iterations times every call found in the corpus.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * call_count));
}

// Splits at ':' in order and drops empty parts, so "a::b:" gives a and b; a null text gives no
// paths.
std::vector<std::string> split_paths(const char* text) {
  std::vector<std::string> paths;
  if (!text) return paths;
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    if (colon != 0) paths.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return paths;
}

}  // namespace
}  // namespace vorkel

int main(int argc, char** argv) {
  // Initialize strips the benchmark flags from argv first, so the remaining arguments are corpus
  // paths.
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> paths(argv + 1, argv + argc);
  if (paths.empty()) paths = vorkel::split_paths(std::getenv("VORKEL_BENCH_CORPUS"));
  // The corpus is owned here until main returns; registered benchmarks get a raw pointer, so it
  // must outlive RunSpecifiedBenchmarks.
  auto corpus = std::make_unique<vorkel::Corpus>(vorkel::load_corpus(paths));
  if (!corpus->sources.empty()) {
    std::fprintf(stderr, "corpus: %zu files, %zu bytes\n", corpus->sources.size(), corpus->bytes);
    benchmark::RegisterBenchmark("parse", vorkel::parse_only, corpus.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("build_scopes", vorkel::build_scopes_only, corpus.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse_and_build_scopes", vorkel::parse_and_build_scopes, corpus.get())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resolve_calls", vorkel::resolve_calls, corpus.get())->Unit(benchmark::kMillisecond);
  } else if (!paths.empty()) {
    std::fprintf(stderr, "no parsable Python file in the given paths\n");
  }
  // Runs everything registered, including the BENCHMARK() entries of other files, whether or not a
  // corpus was loaded.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
