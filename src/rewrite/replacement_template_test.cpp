/*
 * Drives expand_replacement through a table over one fixed set of variables and captures. Each
 * case checks either the expansion or the exact message of the first faulty reference. A second
 * test checks that names match exactly.
 */
#include "rewrite/replacement_template.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

struct Case {
  std::string template_text;
  std::string want;  // the expansion, or the message when `fails`
  bool fails = false;
};

// "dollar" holds template syntax, which shows a found value is inserted verbatim and not expanded
// again. "xy" shows that $xy reads the longest word rather than $x followed by y.
const StringMap kVariables = {{"x", "v"}, {"both", "from-var"}, {"dollar", "$y and ${y}"},
                              {"xy", "XY"}};
// "both" sits in both maps to show that captures win. "u" is non-ASCII, so its value must pass
// through byte for byte.
const StringMap kCaptures = {{"both", "from-capture"}, {"name", "os.getcwd"}, {"u", "\u00e9t\u00e9"}};

TEST(ExpandReplacement, Table) {
  // For example, "${x}}" stops at the first '}', giving name x and then a literal '}', hence "v}".
  // "$1" reads the word "1", which fails is_identifier, so the message shows the whole word.
  const Case cases[] = {
      {"", ""},
      {"print(1)", "print(1)"},
      {"caf\u00e9 {} }{", "caf\u00e9 {} }{"},
      {"$$", "$"},
      {"a$$b", "a$b"},
      {"$$x", "$x"},
      {"$x.y", "v.y"},
      {"$x$x", "vv"},
      {"${x}y", "vy"},
      {"$xy", "XY"},
      {"${x}}", "v}"},
      {"f($name, ${u})", "f(os.getcwd, \u00e9t\u00e9)"},
      {"$both", "from-capture"},
      {"$dollar", "$y and ${y}"},
      {"$", "replacement template ends with `$`", true},
      {"a$$$", "replacement template ends with `$`", true},
      {"${x", "unterminated replacement variable", true},
      {"${", "unterminated replacement variable", true},
      {"${}", "invalid replacement variable `$`", true},
      {"$ x", "invalid replacement variable `$`", true},
      {"$.x", "invalid replacement variable `$`", true},
      {"$\u00e9", "invalid replacement variable `$`", true},
      {"$1", "invalid replacement variable `$1`", true},
      {"$1abc", "invalid replacement variable `$1abc`", true},
      {"${a b}", "invalid replacement variable `$a b`", true},
      {"${$x}", "invalid replacement variable `$$x`", true},
      {"$z", "replacement variable `$z` is not defined", true},
      {"${z}", "replacement variable `$z` is not defined", true},
      // The first faulty reference decides.
      {"$z ${", "replacement variable `$z` is not defined", true},
      {"$x ${a b} $z", "invalid replacement variable `$a b`", true},
      {"$x $q $", "replacement variable `$q` is not defined", true},
  };
  for (const Case& c : cases) {
    Result<std::string> got = expand_replacement(c.template_text, kVariables, kCaptures);
    if (c.fails) {
      // The streamed *got is evaluated only when the assertion fails, that is when got holds a
      // value.
      ASSERT_FALSE(got.ok()) << c.template_text << " gave " << *got;
      EXPECT_EQ(got.error(), c.want) << c.template_text;
    } else {
      ASSERT_TRUE(got.ok()) << c.template_text << ": " << got.error();
      EXPECT_EQ(*got, c.want) << c.template_text;
    }
  }
}

TEST(ExpandReplacement, NamesAreMatchedExactly) {
  // No case folding and no prefix matching.
  EXPECT_FALSE(expand_replacement("$X", {{"x", "v"}}, {}).ok());
  // A stored name is never matched by a prefix of it.
  EXPECT_FALSE(expand_replacement("$na", {}, {{"name", "v"}}).ok());
  // Underscores and digits after the first character belong to the name.
  EXPECT_EQ(*expand_replacement("$a_1", {{"a_1", "ok"}}, {}), "ok");
}

}  // namespace
}  // namespace vorkel
