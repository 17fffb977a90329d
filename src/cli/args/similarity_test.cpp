#include "cli/args/similarity.h"

#include <gtest/gtest.h>

#include "cli/args/test_hooks.h"

namespace vorkel {
namespace {

TEST(Similarity, JaroOfKnownPairs) {
  struct Case {
    std::string a, b;
    double expected;
  } cases[] = {
      {"", "", 1.0},
      {"", "a", 0.0},
      {"abc", "abc", 1.0},
      {"abc", "xyz", 0.0},
      {"MARTHA", "MARHTA", 0.944444444444},
      {"DWAYNE", "DUANE", 0.822222222222},
      {"DIXON", "DICKSONX", 0.766666666667},
      {"chek", "check", 0.933333333333},
      {"chek", "help", 0.666666666667},  // just under the hint threshold
      {"test", "test-rules", 0.8},
      // Compared by character, not by byte: one of two characters differs.
      {"\xc3\xa9" "a", "\xc3\xa8" "a", 0.666666666667},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(jaro_similarity(c.a, c.b), c.expected, 1e-9) << c.a << " / " << c.b;
    EXPECT_NEAR(jaro_similarity(c.b, c.a), c.expected, 1e-9) << c.b << " / " << c.a;
  }
}

TEST(Similarity, CandidatesAboveThresholdLeastSimilarFirst) {
  std::vector<std::string> names = {"find", "check", "test-rules", "help"};
  EXPECT_EQ(similar_candidates("chek", names), std::vector<std::string>{"check"});
  EXPECT_EQ(similar_candidates("zzz", names), std::vector<std::string>{});
  EXPECT_EQ(similar_candidates("", names), std::vector<std::string>{});

  // "jsn" is closer to "json" than to "jsonl"; the closest comes last.
  EXPECT_EQ(similar_candidates("jsn", {"text", "json", "jsonl", "sarif"}),
            (std::vector<std::string>{"jsonl", "json"}));
  // Equal similarity keeps the given order.
  EXPECT_EQ(similar_candidates("ab", {"abx", "aby"}), (std::vector<std::string>{"abx", "aby"}));
}

}  // namespace
}  // namespace vorkel
