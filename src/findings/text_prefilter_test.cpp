/*
 * Tests requirements_met against a plain std::string_view::find per text, on fixed cases and on
 * random sources and texts. Each text is wrapped as a Text requirement of its own, so each result
 * is just whether that text occurs. The fixed cases check both the shared search and the find
 * reference against the same expectations. The last test builds requirements from queries and
 * checks each against the one shared search.
 */
#include "findings/text_prefilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "match_testing.h"

namespace vorkel {
namespace {

using match_testing::query_of;

// Each text as a requirement of its own.
std::vector<bool> texts_met(std::string_view source, const std::vector<std::string_view>& texts) {
  std::vector<TextRequirement> requirements;
  // Duplicate texts are allowed, since requirements_met sorts and dedupes the texts before
  // searching.
  for (std::string_view text : texts)
    requirements.push_back(TextRequirement{TextRequirement::Kind::Text, text, {}});
  return requirements_met(source, requirements);
}

std::vector<bool> found_by_find(std::string_view source,
                                const std::vector<std::string_view>& texts) {
  std::vector<bool> found;
  // The reference: find returns 0 for an empty text, so empty texts count as found, as the
  // expectations require.
  for (std::string_view text : texts) found.push_back(source.find(text) != std::string_view::npos);
  return found;
}

TEST(RequirementsMet, FindsEachTextAnywhere) {
  using namespace std::string_view_literals;
  // The sv literal keeps the embedded NUL and the 0xff byte; a plain char literal would end at the
  // NUL.
  const std::string_view source = "print(x)\nprin = 1\0\xff.join"sv;
  // Longer than the whole source, so the search skips it and leaves it not found.
  const std::string longer(200, 'x');
  struct Case {
    std::vector<std::string_view> texts;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {{""}, {true}},
      {{"p", "q", "\xff", "\0"sv}, {true, false, true, true}},
      // Texts sharing their first two bytes, found at different places or not at all.
      {{"print", "prin =", "prints", "pr"}, {true, true, false, true}},
      // At the very start and end, and longer than the source.
      {{"pr", "in", "join", ".join", "joins", source}, {true, true, true, true, false, true}},
      {{"x", longer}, {true, false}},
      // More texts than are searched one by one.
      {{"print", "prin =", "prints", "pr", "\0\xff"sv, "n =", ".join", "join(", "", "q"},
       {true, true, false, true, true, true, true, false, true, false}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts_met(source, c.texts), c.expected);
    // Checking find against the same expectations shows that the expectations themselves are
    // right.
    EXPECT_EQ(found_by_find(source, c.texts), c.expected);
  }
  // In an empty source only the empty text occurs.
  EXPECT_EQ(texts_met("", {"", "a", "ab"}), (std::vector<bool>{true, false, false}));
}

TEST(RequirementsMet, AgreesWithASearchPerText) {
  // Small alphabets make near misses and repeated prefixes common.
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    // A linear congruential step with a fixed seed, so every run sees the same 300 rounds; only
    // the upper bits are used.
    return (state >> 16) % bound;
  };
  const char alphabet[] = {'a', 'b', '.', '\0', '\xff'};
  for (int round = 0; round < 300; ++round) {
    std::string source;
    for (uint32_t i = next(40); i > 0; --i) source += alphabet[next(5)];
    std::vector<std::string> owned;
    // Up to seven texts per round, so rounds with more than four texts reach the keyed pass rather
    // than memmem.
    for (uint32_t i = next(8); i > 0; --i) {
      std::string text;
      for (uint32_t j = next(7); j > 0; --j) text += alphabet[next(5)];
      owned.push_back(text);
    }
    // Views into `owned`, which must stay alive until the comparison.
    std::vector<std::string_view> texts(owned.begin(), owned.end());
    ASSERT_EQ(texts_met(source, texts), found_by_find(source, texts)) << round;
  }
}

TEST(RequirementsMet, EvaluatesEachQueryOnTheSharedSearch) {
  const std::string source = "from os import path\npath.join('a', 'b')\n";
  std::vector<TextRequirement> requirements;
  Query joins = query_of("call:os.path.join");
  Query splits = query_of("call:os.path.split");
  Query either = query_of("call:* AND (call:split OR argument:1:b)");
  Query anything = query_of("function:*");
  Query nothing = query_of("argument:0:a");
  for (const Query* query : {&joins, &splits, &either, &anything, &nothing})
    requirements.push_back(query_requirement(*query));
  EXPECT_EQ(requirements_met(source, requirements),
            (std::vector<bool>{true, false, true, true, false}));
  EXPECT_TRUE(requirements_met(source, {}).empty());
}

}  // namespace
}  // namespace vorkel
