#include "scan/results_key.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

TEST(FindResultsKey, EveryPartInItsPlace) {
  struct Case {
    std::string identity;
    std::string root;
    ScanOptions options;
    std::string expected;
  };
  ScanOptions patterns;
  patterns.include = {"src/**", "a\"b"};
  patterns.required = {{"x\\y"}, {}};
  patterns.exclude = {"tab\there"};
  const Case cases[] = {
      {"find|call:print|vars={}", "src", {},
       "resolver-v1|find|call:print|vars={}|root=src|include=[]|required=[]|exclude=[]"},
      // The root is taken as written: another spelling of one directory is another request.
      {"find|call:print|vars={}", "./src", {},
       "resolver-v1|find|call:print|vars={}|root=./src|include=[]|required=[]|exclude=[]"},
      {"id", "d\xff", patterns,
       "resolver-v1|id|root=d\xef\xbf\xbd|include=[\"src/**\", \"a\\\"b\"]|"
       "required=[[\"x\\\\y\"], []]|exclude=[\"tab\\there\"]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_results_key(c.identity, c.root, c.options), c.expected) << c.root;
}

}  // namespace
}  // namespace vorkel
