/*
 * A single table-driven test pins toml_error_text's layout byte for byte. It covers caret counts,
 * columns after multi-byte characters, carets clipped at the line end, gutter width, positions at
 * or after the end of the text, and the key path shown only without a span.
 */
#include "rules/toml_error.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

TEST(TomlErrorText, LaysOutPositionSourceLineAndCarets) {
  struct Case {
    const char* name;
    TomlError error;
    // Compared whole, so every gutter space and every final line feed is part of what the function
    // must produce.
    std::string expected;
  } cases[] = {
      {"one line, span of three bytes",
       {"bad value", ByteSpan{4, 7}, "a = 123\n", {"a"}},
       "TOML parse error at line 1, column 5\n"
       "  |\n"
       "1 | a = 123\n"
       "  |     ^^^\n"
       "bad value\n"},
      {"an empty span still gets one caret",
       {"expected value", ByteSpan{4, 4}, "a = \n", {}},
       "TOML parse error at line 1, column 5\n"
       "  |\n"
       "1 | a = \n"
       "  |     ^\n"
       "expected value\n"},
      {"the column counts characters, the carets bytes",
       {"m", ByteSpan{11, 15}, "\xC3\xA9 = 1\nx = \"\xC3\xA9\"\n", {}},
       "TOML parse error at line 2, column 5\n"
       "  |\n"
       "2 | x = \"\xC3\xA9\"\n"
       "  |     ^^^^\n"
       "m\n"},
      {"a column after multi-byte characters",
       {"m", ByteSpan{11, 12}, "k = \"\xC3\xA9\xC3\xA9\" x", {}},
       "TOML parse error at line 1, column 10\n"
       "  |\n"
       "1 | k = \"\xC3\xA9\xC3\xA9\" x\n"
       "  |          ^\n"
       "m\n"},
      {"carets stop at the end of the line",
       {"m", ByteSpan{4, 14}, "a = [1,\n 2]\n", {}},
       "TOML parse error at line 1, column 5\n"
       "  |\n"
       "1 | a = [1,\n"
       "  |     ^^^\n"
       "m\n"},
      {"the gutter widens with the line number",
       {"m", ByteSpan{18, 19}, "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nab = 1\n", {}},
       "TOML parse error at line 17, column 3\n"
       "   |\n"
       "17 | ab = 1\n"
       "   |   ^\n"
       "m\n"},
      {"a position at the very end of the text",
       {"m", ByteSpan{5, 5}, "a = 1", {}},
       "TOML parse error at line 1, column 6\n"
       "  |\n"
       "1 | a = 1\n"
       "  |      ^\n"
       "m\n"},
      {"after the last line feed",
       {"m", ByteSpan{6, 6}, "a = 1\n", {}},
       "TOML parse error at line 2, column 1\n"
       "  |\n"
       "2 | \n"
       "  | ^\n"
       "m\n"},
      {"no position: the key path follows",
       {"missing field `id`", std::nullopt, "x", {"tool", "vorkel", "rules"}},
       "missing field `id`\n"
       "in `tool.vorkel.rules`\n"},
      {"no position and no keys: the message alone",
       {"missing field `id`", std::nullopt, "x", {}},
       "missing field `id`\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toml_error_text(c.error), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vorkel
