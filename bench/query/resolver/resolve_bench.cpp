// Name resolution over generated files that are large in the ways that make a resolver
// slow: many small scopes, and one name bound over and over in one scope. Each shape is
// timed parsed only, parsed with its scope table, and parsed with the scope table and a
// call pattern tested at every named node, as the find run does; the last should stay a
// small multiple of the first at any file size.
//
//   vorkel_bench --benchmark_filter=ResolveBench
//
// The argument is the size of the generated file in bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query/match.h"
#include "query/query.h"
#include "query/resolver/build_scopes.h"
#include "query/syntax/python_parser.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {
namespace {

// Functions of two calls each, one scope per function.
std::string small_functions(size_t bytes) {
  std::string source = "import helpers as foo\n";
  for (size_t i = 0; source.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    source += "def f_" + n + "(a, b):\n    c = foo(a, b)\n    return c.bar(a)\n\n";
  }
  return source;
}

// One module-level name rebound by every statement, each statement calling through it.
std::string rebound_name(size_t bytes) {
  std::string source = "import pandas as df\n";
  for (size_t i = 0; source.size() < bytes; ++i) source += "df = df.step(" + std::to_string(i) + ")\n";
  return source;
}

using Generator = std::string (*)(size_t);

SyntaxTree parse_or_skip(benchmark::State& state, PythonParser& parser, std::string_view source) {
  Result<SyntaxTree> tree = parse_source(parser, "generated.py", source);
  if (tree.ok()) return std::move(tree).value();
  state.SkipWithError(tree.error().c_str());
  return SyntaxTree();
}

void set_bytes(benchmark::State& state, const std::string& source) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void BM_ResolveBench_Parse(benchmark::State& state, Generator generate) {
  std::string source = generate(static_cast<size_t>(state.range(0)));
  PythonParser parser = new_python_parser().value();
  for (auto _ : state) {
    SyntaxTree tree = parse_or_skip(state, parser, source);
    benchmark::DoNotOptimize(tree);
  }
  set_bytes(state, source);
}

void BM_ResolveBench_ParseAndScopes(benchmark::State& state, Generator generate) {
  std::string source = generate(static_cast<size_t>(state.range(0)));
  PythonParser parser = new_python_parser().value();
  for (auto _ : state) {
    SyntaxTree tree = parse_or_skip(state, parser, source);
    ScopeTable table = build_scopes(tree.root(), source);
    benchmark::DoNotOptimize(table);
  }
  set_bytes(state, source);
}

// `call:foo` at every named node: every call's callee is resolved.
void BM_ResolveBench_ParseScopesAndMatchCall(benchmark::State& state, Generator generate) {
  std::string source = generate(static_cast<size_t>(state.range(0)));
  PythonParser parser = new_python_parser().value();
  Query query = parse_query("call:foo", {}).value();
  size_t matches = 0;
  for (auto _ : state) {
    SyntaxTree tree = parse_or_skip(state, parser, source);
    ScopeTable table = build_scopes(tree.root(), source);
    NamedDescendants walk(tree.root());
    while (std::optional<TSNode> node = walk.next()) {
      matches += first_query_match(*node, source, query, table).has_value();
    }
  }
  set_bytes(state, source);
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

#define VORKEL_RESOLVE_BENCHMARKS(name, generator)                                             \
  BENCHMARK_CAPTURE(BM_ResolveBench_Parse, name, generator)                                    \
      ->Arg(1 << 20)                                                                          \
      ->Arg(4 << 20)                                                                          \
      ->Unit(benchmark::kMillisecond);                                                        \
  BENCHMARK_CAPTURE(BM_ResolveBench_ParseAndScopes, name, generator)                           \
      ->Arg(1 << 20)                                                                          \
      ->Arg(4 << 20)                                                                          \
      ->Unit(benchmark::kMillisecond);                                                        \
  BENCHMARK_CAPTURE(BM_ResolveBench_ParseScopesAndMatchCall, name, generator)                  \
      ->Arg(1 << 20)                                                                          \
      ->Arg(4 << 20)                                                                          \
      ->Unit(benchmark::kMillisecond)

VORKEL_RESOLVE_BENCHMARKS(small_functions, small_functions);
VORKEL_RESOLVE_BENCHMARKS(rebound_name, rebound_name);

}  // namespace
}  // namespace vorkel
