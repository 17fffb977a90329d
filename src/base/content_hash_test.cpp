#include "base/content_hash.h"

#include <gtest/gtest.h>

namespace vorkel {
namespace {

TEST(ContentHash, KnownVectors) {
  EXPECT_EQ(content_hash(""), "cbf29ce48422232584222325cbf29ce4");
  EXPECT_EQ(content_hash("abc"), "e71fa2190541574b7bab84f7414251ac");
}

}  // namespace
}  // namespace vorkel
