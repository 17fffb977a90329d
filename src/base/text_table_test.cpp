/*
 * Checks that equal texts share one number, lookups miss absent texts, table entries keep their
 * address as the table grows, and copies and moves keep every number.
 */
#include "base/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vorkel {
namespace {

TEST(TextTable, EachTextOnceAndNumbersStayValid) {
  TextTable table;
  uint32_t a = table.add("resolver-v1|find|call:print");
  uint32_t b = table.add("short");
  EXPECT_EQ(table.add(std::string("resolver-v1|find|call:print")), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(table.find("short"), b);
  EXPECT_EQ(table.find("absent"), std::nullopt);
  // The third distinct text gets number 2; its embedded NUL is kept, so a text differing only
  // after the NUL is absent.
  EXPECT_EQ(table.add(std::string("\0x", 2)), 2u);
  EXPECT_EQ(table.find(std::string("\0y", 2)), std::nullopt);
  // Growing the table moves nothing that a number names.
  const std::string* first = &table[a];
  for (int i = 0; i < 10000; ++i) table.add("text " + std::to_string(i));
  // The address holds across 10000 additions because unordered_map nodes do not move on rehash.
  EXPECT_EQ(&table[a], first);
  EXPECT_EQ(table[b], "short");
  // 3 texts added before the loop plus 10000 from it.
  EXPECT_EQ(table.size(), 10003u);
}

TEST(TextTable, CopiesAndMovesKeepTheNumbers) {
  TextTable table;
  for (int i = 0; i < 100; ++i) table.add("text " + std::to_string(i));
  TextTable copy = table;
  table.add("only in the original");
  EXPECT_EQ(copy.size(), 100u);
  EXPECT_EQ(copy.find("text 42"), table.find("text 42"));
  EXPECT_EQ(copy.find("only in the original"), std::nullopt);
  // The copy is independent: the original's later addition is not in it, and the copy's own next
  // text gets 100.
  EXPECT_EQ(copy.add("only in the copy"), 100u);

  TextTable moved = std::move(copy);
  EXPECT_EQ(moved[7], "text 7");
  EXPECT_EQ(moved.find("text 99"), 99u);
  // Copy-assigning back into the moved-from table rebuilds it fully.
  copy = moved;
  EXPECT_EQ(copy[100], "only in the copy");
}

}  // namespace
}  // namespace vorkel
