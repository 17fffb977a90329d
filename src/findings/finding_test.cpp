/*
 * Tests sort_findings: order is by raw path bytes, then line, then column. Findings with equal
 * keys keep their input order, which the tests make visible through the text attached to each.
 */
#include "findings/finding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorkel {
namespace {

// Sets only position and text; the empty default text makes describe print the position alone.
Finding at(std::string path, uint64_t line, uint64_t column, std::string text = "") {
  Finding f;
  f.path = std::move(path);
  f.line = line;
  f.column = column;
  f.text = std::move(text);
  return f;
}

// Each finding becomes path:line:column, with the text after a space only when it is not empty, so
// equal positions can still be told apart.
std::vector<std::string> describe(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings)
    out.push_back(f.path + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
                  (f.text.empty() ? "" : " " + f.text));
  return out;
}

TEST(FindingOrder, PathBytesThenLineThenColumn) {
  std::vector<Finding> findings = {
      at("a/b.py", 1, 1),   at("a-c.py", 3, 1),  at("a", 9, 9),       at("a/b.py", 10, 2),
      at("a/b.py", 2, 30),  at("a/b.py", 2, 4),  at("\xc3\xa9.py", 1, 1), at("z.py", 1, 1),
  };
  sort_findings(findings);
  // '-' (0x2d) sorts before '/' (0x2f); a proper prefix comes first; non-ASCII bytes last.
  EXPECT_EQ(describe(findings),
            (std::vector<std::string>{"a:9:9", "a-c.py:3:1", "a/b.py:1:1", "a/b.py:2:4",
                                      "a/b.py:2:30", "a/b.py:10:2", "z.py:1:1",
                                      "\xc3\xa9.py:1:1"}));
}

// Three findings share m.py:2:1 and differ only in text. They must stay outer, inner, innermost as
// given, so the sort has to be stable.
TEST(FindingOrder, TiesKeepTheirOrder) {
  std::vector<Finding> findings = {at("m.py", 2, 1, "outer"), at("m.py", 1, 1, "first"),
                                   at("m.py", 2, 1, "inner"), at("m.py", 2, 1, "innermost")};
  sort_findings(findings);
  EXPECT_EQ(describe(findings),
            (std::vector<std::string>{"m.py:1:1 first", "m.py:2:1 outer", "m.py:2:1 inner",
                                      "m.py:2:1 innermost"}));
}

}  // namespace
}  // namespace vorkel
