// Python matching. The input is parsed as a Python file and a handful of fixed queries run
// over it, each through match_file as the find run does and all together through
// match_file_rules as the check run does; both must agree. Every input must give findings
// or one message. Each finding must sit where its byte range starts, show that range's first
// line, and come in finding order.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "findings/collect_findings.h"
#include "findings/match_file.h"
#include "fuzz_input.h"
#include "query/query.h"

namespace {

using vorkel::fuzz::check;

constexpr std::string_view kPath = "fuzz.py";

struct FixedQuery {
  std::string_view text;
  std::optional<std::string> rule_id;  // a rule id switches suppression comments on
};

const FixedQuery kQueries[] = {
    {"call:requests.get AND NOT argument:timeout:* AND argument:0:$url", std::nullopt},
    {"call:print", "no-print"},
    {"function:$f AND descendant call:$f", std::nullopt},
    {"class:* -> function:regex:^test_ -> call:contains:assert", "tests"},
    {"import:\"regex:^(os|sys)(\\.|$)\"", std::nullopt},
    {"argument:*:>=10 AND inside function:main OR ancestor class:$c", std::nullopt},
    {"call:* AND child (argument:key:$k)", std::nullopt},
};

struct Fixture {
  Fixture() {
    // Reserved up front: the rules point into this list.
    queries.reserve(std::size(kQueries));
    for (const FixedQuery& fixed : kQueries) {
      vorkel::Result<vorkel::Query> query = vorkel::parse_query(fixed.text, {});
      check(query.ok());
      queries.push_back(std::move(*query));
      vorkel::RuleInfo info;
      if (fixed.rule_id) info = {fixed.rule_id, "m", "warning"};
      rules.push_back({&queries.back(), info});
    }
  }

  std::vector<vorkel::Query> queries;
  std::vector<vorkel::SelectedRule> rules;
};

bool is_match_message(const std::string& message) {
  std::string path(kPath);
  return message.starts_with(path + ":") || message == "could not parse " + path ||
         message.starts_with("invalid UTF-8 in " + path + ": ");
}

void check_findings(std::string_view source, const vorkel::RuleInfo& info,
                    const std::vector<vorkel::Finding>& findings) {
  for (size_t i = 0; i < findings.size(); ++i) {
    const vorkel::Finding& f = findings[i];
    check(f.path == kPath);
    check(f.start_byte < f.end_byte && f.end_byte <= source.size());
    std::string_view before = source.substr(0, f.start_byte);
    size_t line_start = before.rfind('\n');
    line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    check(f.line == 1 + static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n')));
    check(f.column == f.start_byte - line_start + 1);
    check(f.text == vorkel::first_line(source.substr(f.start_byte, f.end_byte - f.start_byte)));
    check(f.rule_id == info.id && f.message == info.message && f.severity == info.severity);
    if (i > 0) check(!vorkel::finding_less(f, findings[i - 1]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  std::string_view source = vorkel::fuzz::as_text(data, size);
  // One parser per input, as a worker keeps one for its files; the parser keeps freed
  // subtrees for reuse, which would look like a leak to the fuzzer if it lived on.
  vorkel::Result<vorkel::PythonParser> parser = vorkel::new_python_parser();
  check(parser.ok());

  std::vector<vorkel::Result<std::vector<vorkel::Finding>>> each;
  for (const vorkel::SelectedRule& rule : fixture.rules) {
    each.push_back(
        vorkel::match_file(*parser, kPath, source, *rule.query, rule.info));
    if (each.back().ok())
      check_findings(source, rule.info, *each.back());
    else
      check(is_match_message(each.back().error()));
  }

  vorkel::Result<std::vector<std::vector<vorkel::Finding>>> together =
      vorkel::match_file_rules(*parser, kPath, source, fixture.rules);
  const std::string* first_error = nullptr;
  for (const auto& result : each)
    if (!result.ok() && !first_error) first_error = &result.error();
  if (first_error) {
    check(!together.ok() && together.error() == *first_error);
    return 0;
  }
  check(together.ok() && together->size() == each.size());
  for (size_t i = 0; i < each.size(); ++i) check((*together)[i] == *each[i]);
  return 0;
}
