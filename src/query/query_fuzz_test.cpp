// Mutated query texts must each yield a Query or one message, never a crash or a hang.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "query/query.h"
#include "query/query_debug.h"

namespace vorkel {
namespace {

// Checks the shapes the Condition comments promise: a Path is never empty, Not has left, and And
// and Or have both. An ASSERT in a void helper returns only from the helper, so the failure is
// recorded and the outer loop continues.
void check_well_formed(const Condition& condition) {
  switch (condition.kind) {
    case Condition::Kind::Relationship: return;
    case Condition::Kind::Path: ASSERT_FALSE(condition.path.empty()); return;
    case Condition::Kind::Not: ASSERT_TRUE(condition.left); check_well_formed(*condition.left); return;
    case Condition::Kind::And:
    case Condition::Kind::Or:
      ASSERT_TRUE(condition.left);
      ASSERT_TRUE(condition.right);
      check_well_formed(*condition.left);
      check_well_formed(*condition.right);
      return;
  }
}

TEST(ParseQueryFuzz, MutatedTextsNeverCrash) {
  const std::string seeds[] = {
      "call:requests.get AND NOT inside function:main",
      "class:A -> function:f -> call:run OR child(call:x)",
      R"(call:"a b" AND argument:timeout:>=1_000 AND argument:0:exact:$v)",
      R"(import:regex:^os\.(path|sys)$ AND (descendant call:${f} OR NOT call:contains:x))",
      R"(function:regex:[\w\d\s]+(?<n>x) AND argument:*:starts_with:'it''s')",
  };
  const std::string fragments[] = {"(", ")", "->", "-", ">", "\"", "'", "\\", ":", "$", "${", "}",
                                "*", " ", "AND", "OR", "NOT", "child", "inside", "[", "]",
                                "&&", "{", "regex:", "argument:", "\u00a0", "\xff", "<=", "e"};
  // v leads through w to a prefixed value, f expands to a regex prefix, and loop refers to itself,
  // so expansion meets chains and a cycle.
  const StringMap variables = {{"v", "$w"}, {"w", "contains:q"}, {"f", "regex:$"},
                               {"loop", "$loop"}};
  // The fixed seed replays the same 2000 mutated texts on every run, so a failure reproduces.
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    std::string text = seeds[random() % std::size(seeds)];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // Positions span 0 to size inclusive so edits can land at the end. std::string clamps an
      // erase past the end, and the third case inserts up to five bytes copied from the text
      // itself.
      size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, fragments[random() % std::size(fragments)]); break;
        case 1: text.erase(at, 1 + random() % 3); break;
        default: text.insert(at, text.substr(random() % (text.size() + 1), random() % 6)); break;
      }
    }
    Result<Query> query = parse_query(text, variables);
    if (query.ok()) {
      if (query->condition) check_well_formed(*query->condition);
      EXPECT_FALSE(describe(*query).empty());
    } else {
      // Streams the mutated text so a failure shows the input that produced it.
      EXPECT_FALSE(query.error().empty()) << text;
    }
  }
}

}  // namespace
}  // namespace vorkel
