#include "query/required_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "match_testing.h"

namespace vorkel {
namespace {

using match_testing::query_of;

struct DerivationCase {
  std::string query;
  std::string expected;
  StringMap variables = {};
};

void expect_requirements(const std::vector<DerivationCase>& cases) {
  for (const DerivationCase& c : cases) {
    Query query = query_of(c.query, c.variables);
    EXPECT_EQ(to_string(query_requirement(query)), c.expected) << c.query;
  }
}

TEST(QueryRequirement, CalleeValuesNeedEachPieceBetweenFullStops) {
  expect_requirements({
      {"call:print", R"("print")"},
      // A resolved name joins texts of the file at full stops: `from os import path` and
      // `path.join()` hold each part, never os.path.join whole.
      {"call:os.path.join", R"(all("os", "path", "join"))"},
      {"call:exact:a.b", R"(all("a", "b"))"},
      // Relative imports give empty parts, which every file holds.
      {"call:..pkg.run", R"(all("pkg", "run"))"},
      {"call:.", "always"},
      {"call:", "always"},
      // A value that must occur in the callee: its parts lie inside parts of the name.
      {"call:contains:path.jo", R"(all("path", "jo"))"},
      {"call:starts_with:os.", R"("os")"},
      {"call:ends_with:.get", R"("get")"},
      // Only full stops cut the value.
      {"call:'a b.c'", R"(all("a b", "c"))"},
  });
}

TEST(QueryRequirement, NamesAndNodeTextsNeedTheWholeValue) {
  expect_requirements({
      {"function:test_main", R"("test_main")"},
      {"function_definition:starts_with:test_", R"("test_")"},
      {"class:ends_with:Error", R"("Error")"},
      {"class:contains:Mixin", R"("Mixin")"},
      {"import:os.path", R"("os.path")"},
      {"'import:os.path as p'", R"("os.path as p")"},
      {"function:exact:", "always"},
  });
}

TEST(QueryRequirement, ValuesThatNameNoTextNeedNothing) {
  expect_requirements({
      {"call:*", "always"},
      {"call:regex:^print$", "always"},
      {"call:>5", "always"},
      {"call:$f", "always"},
      {"function:${name}", "always"},
      {"import:regex:os", "always"},
      // A defined variable is its value.
      {"call:$f", R"("eval")", {{"f", "eval"}}},
      {"call:$f", R"("lo")", {{"f", "contains:lo"}}},
      {"call:$f", "always", {{"f", "regex:lo"}}},
  });
}

TEST(QueryRequirement, ArgumentPatterns) {
  expect_requirements({
      // As the anchor an argument pattern matches nothing.
      {"argument:0:x", "never"},
      {"argument:*:*", "never"},
      // In a relationship it tests argument texts of the file, whatever the relation word.
      {"call:open AND argument:mode:r", R"(all("open", "r"))"},
      {"call:open AND child argument:1:'w'", R"(all("open", "w"))"},
      {"call:open AND argument:encoding:*", R"("open")"},
      {"call:f AND argument:*:>3", R"("f")"},
      {"call:* AND argument:timeout:$t", "always"},
      // As a chain step it never matches, so neither can the chain.
      {"call:f -> argument:0:x", "never"},
  });
}

TEST(QueryRequirement, OperatorsCombineWhatTheConditionNeeds) {
  expect_requirements({
      {"call:a AND call:b", R"(all("a", "b"))"},
      {"call:a AND inside function:main", R"(all("a", "main"))"},
      {"call:a AND ancestor class:C", R"(all("a", "C"))"},
      {"call:a AND child call:b AND descendant call:c.d", R"(all("a", "b", "c", "d"))"},
      // Either side of OR may hold.
      {"call:a AND (call:b OR call:c)", R"(all("a", any("b", "c")))"},
      {"call:* AND (call:b OR call:c.d)", R"(any("b", all("c", "d")))"},
      {"call:* AND (call:b OR call:$x)", "always"},
      {"call:* AND (call:b OR argument:0:x OR call:c)", R"(any("b", "x", "c"))"},
      // NOT holds exactly where its operand does not: nothing is needed.
      {"call:a AND NOT call:b", R"("a")"},
      {"call:a AND NOT NOT call:b", R"("a")"},
      {"call:* AND NOT argument:timeout:*", "always"},
      // Every step of a chain must match.
      {"class:A -> function:f -> call:run", R"(all("A", "f", "run"))"},
      {"function:* -> call:x.y", R"(all("x", "y"))"},
      // A part that can never match decides an AND, and drops out of an OR.
      {"call:a -> argument:0:x -> call:b", "never"},
      {"call:a AND (call:b OR -> call:* -> argument:0:x)", R"(all("a", "b"))"},
      {"class:* AND (-> argument:0:x OR -> call:* -> argument:1:y)", "never"},
  });
}

TEST(QueryRequirement, LongChainsAreFoldedWhole) {
  std::string text = "call:*";
  for (int i = 0; i < 900; ++i) text += " AND call:c" + std::to_string(i);
  Query query = query_of(text);
  TextRequirement requirement = query_requirement(query);
  ASSERT_EQ(requirement.kind, TextRequirement::Kind::AllOf);
  ASSERT_EQ(requirement.operands.size(), 900u);
  EXPECT_EQ(requirement.operands.back().text, "c899");
}

TEST(MatchedNodeText, TheValueWhenTheTestedTextLiesInTheNode) {
  struct Case {
    std::string query;
    bool names_resolved;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"call:os.path.join", false, "os.path.join"},
      {"call:contains:join", false, "join"},
      // A resolved callee need not hold the value.
      {"call:numpy.array", true, std::nullopt},
      {"function:starts_with:test_", true, "test_"},
      {"class:ends_with:Error", false, "Error"},
      {"import:os.path", true, "os.path"},
      {"call:*", false, std::nullopt},
      {"call:$f", false, std::nullopt},
      {"class:regex:^A", false, std::nullopt},
      {"function:exact:", false, std::nullopt},
      {"argument:0:x", false, std::nullopt},
  };
  for (const Case& c : cases) {
    Query query = query_of(c.query);
    std::optional<std::string_view> text = matched_node_text(query.anchor, c.names_resolved);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.expected) << c.query;
  }
}

TEST(RequirementHolds, EvaluatesAgainstTheTextsPresent) {
  struct Case {
    std::string query;
    std::set<std::string> present;
    bool holds;
  };
  const Case cases[] = {
      {"call:os.path.join", {"os", "path", "join"}, true},
      {"call:os.path.join", {"os", "join"}, false},
      {"call:a AND (call:b OR call:c)", {"a", "c"}, true},
      {"call:a AND (call:b OR call:c)", {"b", "c"}, false},
      {"call:*", {}, true},
      {"argument:0:x", {"x"}, false},
  };
  for (const Case& c : cases) {
    Query query = query_of(c.query);
    TextRequirement requirement = query_requirement(query);
    bool holds = requirement_holds(requirement, [&](std::string_view text) {
      return c.present.count(std::string(text)) > 0;
    });
    EXPECT_EQ(holds, c.holds) << c.query;
  }
}

TEST(RequirementHolds, AppendsEveryTextInOrder) {
  Query query = query_of("call:a.b AND (call:c OR call:a)");
  std::vector<std::string_view> texts;
  append_required_texts(query_requirement(query), texts);
  EXPECT_EQ(texts, (std::vector<std::string_view>{"a", "b", "c", "a"}));
}

}  // namespace
}  // namespace vorkel
