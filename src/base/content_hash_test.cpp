#include "base/content_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace vorkel {
namespace {

TEST(ContentHash, KnownVectors) {
  EXPECT_EQ(content_hash(""), "cbf29ce48422232584222325cbf29ce4");
  EXPECT_EQ(content_hash("abc"), "e71fa2190541574b7bab84f7414251ac");
  EXPECT_EQ(content_hash("a"), "af63dc4c8601ec8c789e3e398d3ff5ff");
  // Bytes above 0x7f and NUL count as themselves; line endings are not normalised.
  EXPECT_EQ(content_hash(std::string("\xff\x00\xc3\xa9", 4)), "66d089648f9e05667b201fb213545f7b");
  EXPECT_EQ(content_hash("print(1)\r\n"), "d96306177197cf999f99194b084009f8");
}

}  // namespace
}  // namespace vorkel
