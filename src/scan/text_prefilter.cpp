/*
 * Tells in one pass over a source which of many texts occur in it. Texts of two or more bytes are
 * sorted by their first two bytes, and a bit set records which of those keys still has a text not
 * yet found. Each source position is tested against the bit set first, and only then compared with
 * the texts of its key. requirements_met dedupes all requirements' texts, runs the pass once, and
 * answers each requirement by looking its texts up in the results.
 */
#include "scan/text_prefilter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vorkel {
namespace {

// The first two bytes of a text, as one key.
uint16_t pair_key(const char* at) {
  // For example, "ab" gives 0x61 | 0x62 << 8 = 0x6261.
  return static_cast<uint16_t>(static_cast<unsigned char>(at[0]) |
                               static_cast<unsigned char>(at[1]) << 8);
}

}  // namespace

std::vector<bool> texts_occurring(std::string_view source, std::span<const std::string_view> texts) {
  std::vector<bool> found(texts.size(), false);
  // The longer texts by the key of their first two bytes, and a bit per key that some text
  // not found yet starts with: most positions of the source are passed over on one test.
  std::vector<std::pair<uint16_t, size_t>> keyed;
  // There are 1024 words of 64 bits, one bit for each of the 65536 keys.
  std::array<uint64_t, 1 << 10> open_keys{};
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string_view text = texts[i];
    // An empty text always counts as found.
    if (text.empty()) {
      found[i] = true;
    } else if (text.size() == 1) {
      found[i] = std::memchr(source.data(), text[0], source.size()) != nullptr;
    } else if (text.size() <= source.size()) {
      uint16_t key = pair_key(text.data());
      keyed.emplace_back(key, i);
      // Key 0x6261 (25185) sets bit 33 of word 393.
      open_keys[key >> 6] |= uint64_t{1} << (key & 63);
    }
  }
  // Sorting by key and then index lets lower_bound land on a key's first entry.
  std::sort(keyed.begin(), keyed.end());

  size_t left = keyed.size();
  const size_t size = source.size();
  // The loop stops once every keyed text is found, and at + 1 < size keeps both bytes of the pair
  // in range.
  for (size_t at = 0; left > 0 && at + 1 < size; ++at) {
    uint16_t key = pair_key(source.data() + at);
    if (!(open_keys[key >> 6] >> (key & 63) & 1)) continue;
    bool still_open = false;
    auto it = std::lower_bound(keyed.begin(), keyed.end(), std::pair<uint16_t, size_t>{key, 0});
    for (; it != keyed.end() && it->first == key; ++it) {
      if (found[it->second]) continue;
      std::string_view text = texts[it->second];
      // Checking the length first keeps memcmp from reading past the end of the source.
      if (text.size() <= size - at && std::memcmp(source.data() + at, text.data(), text.size()) == 0) {
        found[it->second] = true;
        --left;
      } else {
        still_open = true;
      }
    }
    // The bit is cleared once every text of this key has been found, so later positions with this
    // key are skipped.
    if (!still_open) open_keys[key >> 6] &= ~(uint64_t{1} << (key & 63));
  }
  return found;
}

std::vector<bool> requirements_met(std::string_view source,
                                   std::span<const TextRequirement> requirements) {
  std::vector<std::string_view> texts;
  for (const TextRequirement& requirement : requirements) append_required_texts(requirement, texts);
  std::sort(texts.begin(), texts.end());
  // Deduping means each text is searched once, and it keeps the sorted list that contains depends
  // on.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::vector<bool> occurring = texts_occurring(source, texts);
  auto contains = [&](std::string_view text) {
    auto it = std::lower_bound(texts.begin(), texts.end(), text);
    return occurring[static_cast<size_t>(it - texts.begin())];
  };
  std::vector<bool> met;
  met.reserve(requirements.size());
  for (const TextRequirement& requirement : requirements) {
    met.push_back(requirement_holds(requirement, contains));
  }
  return met;
}

}  // namespace vorkel
