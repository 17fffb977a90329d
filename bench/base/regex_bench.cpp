#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/regex/regex.h"

namespace vorkel {
namespace {

// Names and call texts as query values meet them.
std::vector<std::string> sample_texts() {
  std::vector<std::string> texts;
  const char* const stems[] = {"requests.get", "os.path.join", "self._helper", "get_value",
                               "Session.get_\u00e9t\u00e9", "logging.getLogger", "json.dumps",
                               "subprocess.run"};
  for (int i = 0; i < 1000; ++i) texts.push_back(std::string(stems[i % 8]) + std::to_string(i));
  return texts;
}

// One value test per text, for a pattern without word boundaries, for one with them, and for
// one with a long run of them, which must cost no more.
void BM_RegexSearch(benchmark::State& state, const char* pattern) {
  Result<Regex> regex = compile_regex(pattern);
  std::vector<std::string> texts = sample_texts();
  for (auto _ : state)
    for (const std::string& text : texts) benchmark::DoNotOptimize(regex_search(**regex, text));
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK_CAPTURE(BM_RegexSearch, plain, R"(^get_|\.get\w*\d$)");
BENCHMARK_CAPTURE(BM_RegexSearch, word_boundary, R"(\bget\w*\b)");
BENCHMARK_CAPTURE(BM_RegexSearch, repeated_word_boundary, R"(\b{1000}get\w*\b{1000})");
BENCHMARK_CAPTURE(BM_RegexSearch, case_folded, R"((?i)^session\.get_\w+)");

// Compiling a value's pattern, as every query and rule set does once: a literal text, the
// Unicode-aware classes, which the translator computes as sets of ranges, case folding and
// a script.
void BM_RegexCompile(benchmark::State& state, const char* pattern) {
  for (auto _ : state) benchmark::DoNotOptimize(compile_regex(pattern));
}
BENCHMARK_CAPTURE(BM_RegexCompile, literal, R"(^get_value$)");
BENCHMARK_CAPTURE(BM_RegexCompile, word_class, R"(^get_\w+$)");
BENCHMARK_CAPTURE(BM_RegexCompile, digits_and_spaces, R"(\d+\s*\S)");
BENCHMARK_CAPTURE(BM_RegexCompile, case_folded, R"((?i)^session\.get_\w+)");
BENCHMARK_CAPTURE(BM_RegexCompile, word_boundary, R"(\bget\w*\b)");
BENCHMARK_CAPTURE(BM_RegexCompile, script, R"(\p{Greek}+)");

}  // namespace
}  // namespace vorkel
