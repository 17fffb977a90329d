// The query parser with variables. The first line is the query; each later `name=value` line
// sets a variable over a few fixed ones (which chain, loop and hold prefixes and a regex).
// Every text must give a well-formed Query that parses the same way again and runs over a
// small Python file without error, or one of the parser's messages.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "findings/match_file.h"
#include "fuzz_input.h"
#include "query/query.h"
#include "query/query_debug.h"

namespace {

using vorkel::fuzz::check;

using vorkel::Condition;
using vorkel::NodePattern;
using vorkel::ValuePredicate;

// Valid Python with a bit of everything the patterns look at: imports under other names,
// classes, nested functions, positional, keyword and starred arguments, numbers, non-ASCII.
constexpr std::string_view kSource = R"(import requests
from os import path as p
import numpy as np

class TestThing(Base):
    @fixture
    def test_sum(self, x=12):
        self.assertEqual(sum([1, 2]), 3)
        assert_that(p.join("a", "b"), key=10)
        requests.get(url, timeout=5)

def main():
    def inner(key=1000):
        return inner(inner(key=1))
    np.array(x, dtype=float)
    print("été", *args, **kw)
    lambda: check(key=1_1.5e3)
)";

void check_pattern(const NodePattern& pattern) {
  if (pattern.value.kind == ValuePredicate::Kind::Regex) check(pattern.value.regex != nullptr);
  if (pattern.value.kind == ValuePredicate::Kind::Capture)
    check(vorkel::is_identifier(pattern.value.text));
  if (pattern.kind == vorkel::PatternKind::Argument &&
      pattern.key.kind == vorkel::ArgumentKey::Kind::Keyword)
    check(vorkel::is_identifier(pattern.key.keyword));
}

// Iterative: the tree may be as deep as the parser allows.
void check_condition(const Condition& root) {
  std::vector<const Condition*> pending = {&root};
  while (!pending.empty()) {
    const Condition& condition = *pending.back();
    pending.pop_back();
    switch (condition.kind) {
      case Condition::Kind::Relationship: check_pattern(condition.pattern); break;
      case Condition::Kind::Path:
        check(!condition.path.empty());
        for (const NodePattern& pattern : condition.path) check_pattern(pattern);
        break;
      case Condition::Kind::Not:
        check(condition.left && !condition.right);
        pending.push_back(condition.left.get());
        break;
      case Condition::Kind::And:
      case Condition::Kind::Or:
        check(condition.left && condition.right);
        pending.push_back(condition.left.get());
        pending.push_back(condition.right.get());
        break;
    }
  }
}

bool is_parser_message(const std::string& message) {
  static constexpr std::string_view kStarts[] = {
      "unterminated quoted value", "the query cannot be empty", "expected a node pattern",
      "invalid pattern `", "unsupported pattern kind `", "arguments require a key and value",
      "invalid argument key `", "expected `AND` or `->` after the anchor", "expected `)`",
      "unexpected token `", "the query is nested more than ", "invalid variable reference `",
      "variable `", "undefined variable `$", "invalid regex `"};
  for (std::string_view start : kStarts)
    if (message.starts_with(start)) return true;
  return message.starts_with("`") && message.ends_with("` is not a valid number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorkel::fuzz::LineInput input = vorkel::fuzz::read_lines(vorkel::fuzz::as_text(data, size));
  vorkel::StringMap variables = {{"v", "$w"},   {"w", "contains:q"}, {"f", "regex:^get_"},
                                 {"n", "1_000"}, {"loop", "$loop"}, {"p", "$"}};
  for (const vorkel::fuzz::Entry& entry : input.entries)
    variables.insert_or_assign(std::string(entry.name), std::string(entry.value));

  vorkel::Result<vorkel::Query> query = vorkel::parse_query(input.first, variables);
  if (!query.ok()) {
    check(is_parser_message(query.error()));
    return 0;
  }
  check_pattern(query->anchor);
  if (query->condition) check_condition(*query->condition);
  vorkel::Result<vorkel::Query> again = vorkel::parse_query(input.first, variables);
  check(again.ok() && describe(*again) == describe(*query));

  vorkel::Result<vorkel::PythonParser> parser = vorkel::new_python_parser();
  check(parser.ok());
  check(vorkel::match_file(*parser, "q.py", kSource, *query, {}).ok());
  return 0;
}
