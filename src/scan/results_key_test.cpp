/*
 * Checks both results keys against exact expected strings: find keys for a plain root, a second
 * spelling of the same root, rendered variables and patterns, and the quoted form that a "|" in
 * the query or root switches on; then pairs of requests whose texts would collide in the
 * documented form.
 */
#include "scan/results_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rule_config.h"

namespace vorkel {
namespace {

TEST(FindResultsKey, EveryPieceInItsPlace) {
  struct Case {
    FindIdentity identity;
    std::string root;
    ScanOptions options;
    std::string expected;
  };
  // A quote, a backslash and a tab in the patterns show that lists enter the key escaped through
  // their debug rendering, while the bare query stays as written; the "|" in the variable's value
  // does not switch on the quoted form, since only the query and the root are checked.
  ScanOptions patterns;
  patterns.include = {"src/**", "a\"b"};
  patterns.required = {{"x\\y"}, {}};
  patterns.exclude = {"tab\there"};
  const Case cases[] = {
      {{"call:print", {}}, "src", {},
       "resolver-v1|find|call:print|vars={}|root=src|include=[]|required=[]|exclude=[]"},
      // The root is taken as written: another spelling of one directory is another request.
      {{"call:print", {}}, "./src", {},
       "resolver-v1|find|call:print|vars={}|root=./src|include=[]|required=[]|exclude=[]"},
      {{"call:$f", {{"f", "x|y"}}}, "d\xff", patterns,
       "resolver-v1|find|call:$f|vars={\"f\": \"x|y\"}|root=d\xef\xbf\xbd|"
       "include=[\"src/**\", \"a\\\"b\"]|required=[[\"x\\\\y\"], []]|"
       "exclude=[\"tab\\there\"]"},
      // A "|" in the query or the root: every bare text quoted.
      {{"regex:a|b", {}}, "src", {},
       "resolver-v1|quoted|find|\"regex:a|b\"|vars={}|root=\"src\"|include=[]|required=[]|"
       "exclude=[]"},
      {{"call:print", {}}, "a|b", {},
       "resolver-v1|quoted|find|\"call:print\"|vars={}|root=\"a|b\"|include=[]|required=[]|"
       "exclude=[]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_results_key(c.identity, c.root, c.options), c.expected) << c.root;
}

// Requests whose bare texts, joined by "|", spell one another's key in the documented
// form: each must have a key of its own.
TEST(ResultsKeys, RequestsWithABarInTheirTextsNeverMeet) {
  const ScanOptions none;
  // Both would join to "call:a|vars={}|root=b|vars={}|root=c" in the documented form; the "|" in
  // each switches both keys to the quoted form, which keeps them apart.
  EXPECT_NE(find_results_key({"call:a|vars={}|root=b", {}}, "c", none),
            find_results_key({"call:a", {}}, "b|vars={}|root=c", none));

  // Joined by "|", the id, query and message of both rules read "x|call:foo|call:bar|m", so only
  // the quoted form tells them apart.
  Rule first, second;
  first.id = "x|call:foo";
  first.query = "call:bar";
  first.message = "m";
  second.id = "x";
  second.query = "call:foo";
  second.message = "call:bar|m";
  const CompiledRule a{&first, {}, {}}, b{&second, {}, {}};
  // The unset severity appears as "warning", and the root is quoted too, though only the id holds
  // a bar.
  EXPECT_EQ(rule_cache_key(a, "src", none, {}),
            "resolver-v1|quoted|check|\"x|call:foo\"|\"call:bar\"|\"m\"|\"warning\"|vars={}|"
            "root=\"src\"|include=[]|rule_include=[]|exclude=[]|rule_exclude=[]");
  EXPECT_NE(rule_cache_key(a, "src", none, {}), rule_cache_key(b, "src", none, {}));

  Rule plain;
  plain.id = "no-print";
  plain.query = "call:print";
  plain.message = "avoid print";
  EXPECT_EQ(rule_cache_key({&plain, {}, {}}, "src", none, {}),
            "resolver-v1|check|no-print|call:print|avoid print|warning|vars={}|root=src|"
            "include=[]|rule_include=[]|exclude=[]|rule_exclude=[]");
}

}  // namespace
}  // namespace vorkel
