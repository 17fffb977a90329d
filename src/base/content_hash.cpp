/*
 * Builds a 128-bit fingerprint from the raw bytes alone, so NUL, high bytes and line endings all
 * change it.
 */
#include "base/content_hash.h"

#include <cstdint>
#include <cstdio>

namespace vorkel {
namespace {

constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kPrime = 0x100000001b3ULL;

uint64_t fnv1a(std::string_view bytes, uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= kPrime;
  }
  return hash;
}

}  // namespace

std::string content_hash(std::string_view bytes) {
  uint64_t first = fnv1a(bytes, kOffsetBasis);
  // With the halves swapped the second pass starts elsewhere; on empty input each pass returns its
  // own start, giving the test's first vector.
  uint64_t second = fnv1a(bytes, (kOffsetBasis << 32) | (kOffsetBasis >> 32));
  char buffer[33];
  std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(second));
  return buffer;
}

}  // namespace vorkel
