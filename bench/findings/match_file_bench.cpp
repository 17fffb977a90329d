// Matching rule sets against a corpus of Python files, as the check run does per file: one
// parse and one walk for all rules, and the text prefilter that passes files over.
//
//   VORKEL_BENCH_CORPUS=PATH[:PATH...] vorkel_bench --benchmark_filter=MatchFileRules
//
// The argument is the number of rules, taken from the front of one list of typical rules
// (resolved calls, argument conditions, name prefixes, imports, relations). Compare
// MatchFileRules/1 with ParseBench_Parse for what matching adds to parsing, and the larger
// sets with /1 for what each further rule costs. Without the variable these benchmarks are
// skipped.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus_files.h"
#include "findings/match_file.h"
#include "findings/text_prefilter.h"
#include "query/required_text.h"
#include "query/syntax/python_parser.h"
#include "rules/compiled_rule.h"

namespace vorkel {
namespace {

const char* const kRuleQueries[] = {
    "call:print",
    "call:os.path.join",
    "call:subprocess.run AND argument:shell:True",
    "function:starts_with:test_",
    "import:pickle",
    "call:print AND inside function:main",
    "call:eval",
    "call:open AND argument:1:w",
    "class:ends_with:Error",
    "call:requests.get AND NOT argument:timeout:*",
    "call:logging.getLogger AND inside class:*",
    "call:os.system",
    "call:os.remove",
    "call:shutil.rmtree",
    "call:json.loads",
    "call:json.dumps",
    "call:re.compile",
    "call:time.sleep",
    "call:sys.exit",
    "call:subprocess.Popen",
    "call:subprocess.check_output",
    "call:tempfile.mktemp",
    "call:pickle.loads",
    "call:yaml.load",
    "call:hashlib.md5",
    "call:hashlib.sha1",
    "call:random.random",
    "call:socket.socket",
    "call:urllib.request.urlopen",
    "call:warnings.warn",
    "call:os.getenv",
    "call:os.environ.get",
    "call:threading.Thread",
    "call:asyncio.run",
    "call:copy.deepcopy",
    "call:exec",
    "call:input",
    "call:compile AND argument:2:exec",
    "function:starts_with:_private",
    "function:__init__ AND descendant call:super",
    "import:subprocess",
    "import:ctypes",
    "import:telnetlib",
    "call:assert_ AND inside class:*",
    "call:open AND NOT argument:encoding:*",
    "call:logging.basicConfig AND inside function:*",
    "function:starts_with:do_ AND inside class:*",
    "call:getattr AND argument:1:regex:^.__",
    "class:starts_with:Test",
    "call:isinstance AND argument:1:type",
};

using bench_corpus::SourceFile;

const std::vector<SourceFile>& corpus() { return bench_corpus::corpus_files(); }

int64_t corpus_bytes() {
  int64_t bytes = 0;
  for (const SourceFile& file : corpus()) bytes += static_cast<int64_t>(file.text.size());
  return bytes;
}

// The first `count` rules of the list, compiled; empty (and the benchmark skipped) when one
// does not parse or the list is shorter.
std::vector<CompiledRule> first_rules(benchmark::State& state, size_t count) {
  std::vector<CompiledRule> rules;
  if (count > std::size(kRuleQueries)) {
    state.SkipWithError("not that many rules in the list");
    return {};
  }
  for (size_t i = 0; i < count; ++i) {
    Result<Query> query = parse_query(kRuleQueries[i], {});
    if (!query.ok()) {
      state.SkipWithError(query.error().c_str());
      return {};
    }
    rules.push_back(CompiledRule{nullptr, std::move(query).value(), {}});
  }
  return rules;
}

// Parse, prefilter, scope table and one walk for the rules, one file after another.
void BM_MatchFileRules(benchmark::State& state) {
  if (!bench_corpus::have_corpus(state, !corpus().empty())) return;
  std::vector<CompiledRule> rules = first_rules(state, static_cast<size_t>(state.range(0)));
  if (rules.empty()) return;
  Result<PythonParser> parser = new_python_parser();
  if (!parser.ok()) {
    state.SkipWithError(parser.error().c_str());
    return;
  }
  std::vector<SelectedRule> selected;
  for (size_t i = 0; i < rules.size(); ++i) {
    std::string id = "r";
    id += std::to_string(i);
    selected.push_back(SelectedRule{&rules[i].query, RuleInfo{id, "m", "warning"}});
  }
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const SourceFile& file : corpus()) {
      Result<std::vector<std::vector<Finding>>> lists =
          match_file_rules(*parser, file.path, file.text, selected);
      if (!lists.ok()) continue;
      for (const std::vector<Finding>& list : *lists) found += list.size();
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
  state.counters["findings"] = static_cast<double>(found);
}
BENCHMARK(BM_MatchFileRules)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The prefilter alone: the rules' required texts searched in every file.
void BM_MatchFileRules_Prefilter(benchmark::State& state) {
  if (!bench_corpus::have_corpus(state, !corpus().empty())) return;
  std::vector<CompiledRule> rules = first_rules(state, static_cast<size_t>(state.range(0)));
  if (rules.empty()) return;
  std::vector<TextRequirement> requirements;
  for (const CompiledRule& rule : rules) requirements.push_back(query_requirement(rule.query));
  size_t met = 0;
  for (auto _ : state) {
    met = 0;
    for (const SourceFile& file : corpus()) {
      for (bool can_match : requirements_met(file.text, requirements)) met += can_match;
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
  state.counters["rule_files"] = static_cast<double>(met);
}
BENCHMARK(BM_MatchFileRules_Prefilter)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorkel
