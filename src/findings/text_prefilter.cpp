#include "findings/text_prefilter.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vorkel {
namespace {

// How rare a byte is in Python source, roughly: higher is rarer. Blanks and the most
// common lower-case letters come lowest, then punctuation, upper case and digits.
constexpr std::array<uint8_t, 256> byte_rarity() {
  std::array<uint8_t, 256> rarity{};
  for (int c = 0; c < 256; ++c) rarity[c] = 30;
  for (int c = 'A'; c <= 'Z'; ++c) rarity[c] = 20;
  for (int c = '0'; c <= '9'; ++c) rarity[c] = 22;
  const char* letters = "etaoinsrlhdcupmfgybwvkxjqz";
  for (int i = 0; letters[i] != '\0'; ++i)
    rarity[static_cast<unsigned char>(letters[i])] = static_cast<uint8_t>(i);
  for (char c : {' ', '\n', '\t', '\r'}) rarity[static_cast<unsigned char>(c)] = 0;
  for (char c : {'.', '(', ')', ',', '_', '=', ':', '\'', '"'})
    rarity[static_cast<unsigned char>(c)] = 8;
  return rarity;
}
constexpr std::array<uint8_t, 256> kRarity = byte_rarity();

uint16_t pair_key(const char* at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(at[0]) |
                               static_cast<unsigned char>(at[1]) << 8);
}

// The offset of the rarest two bytes of a text of two bytes or more: searching for them
// instead of its first two makes the texts' keys seldom met in the source.
size_t rarest_pair(std::string_view text) {
  size_t best = 0;
  int best_rarity = -1;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    int rarity = kRarity[static_cast<unsigned char>(text[i])] +
                 kRarity[static_cast<unsigned char>(text[i + 1])];
    if (rarity > best_rarity) {
      best = i;
      best_rarity = rarity;
    }
  }
  return best;
}

// Up to this many texts are searched one by one.
constexpr size_t kSearchedOneByOne = 4;

struct KeyedText {
  uint16_t key;
  size_t text;
  // Where in the text the key's two bytes stand.
  size_t offset;

  bool operator<(const KeyedText& other) const { return key < other.key; }
};

// For each of `texts`, whether it occurs in `source`. More than a few texts are searched
// together in one pass over the source, which ends once all are found.
std::vector<bool> texts_occurring(std::string_view source,
                                  std::span<const std::string_view> texts) {
  std::vector<bool> found(texts.size(), false);
  // A few texts are found faster one by one: the C library's search passes over many bytes
  // per step, where the pass below tests every position.
  if (texts.size() <= kSearchedOneByOne) {
    for (size_t i = 0; i < texts.size(); ++i) {
      found[i] = texts[i].empty() ||
                 memmem(source.data(), source.size(), texts[i].data(), texts[i].size()) != nullptr;
    }
    return found;
  }
  // The longer texts by the key of two of their bytes, and a bit per key that some text not
  // found yet has: most positions of the source are passed over on one test of that bit.
  std::vector<KeyedText> keyed;
  std::array<uint64_t, (1 << 16) / 64> open_keys{};
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string_view text = texts[i];
    if (text.empty()) {
      found[i] = true;
    } else if (text.size() == 1) {
      found[i] = std::memchr(source.data(), text[0], source.size()) != nullptr;
    } else if (text.size() <= source.size()) {
      size_t offset = rarest_pair(text);
      uint16_t key = pair_key(text.data() + offset);
      keyed.push_back(KeyedText{key, i, offset});
      open_keys[key >> 6] |= uint64_t{1} << (key & 63);
    }
  }
  std::stable_sort(keyed.begin(), keyed.end());

  size_t left = keyed.size();
  const size_t size = source.size();
  for (size_t at = 0; left > 0 && at + 1 < size; ++at) {
    uint16_t key = pair_key(source.data() + at);
    if (!(open_keys[key >> 6] >> (key & 63) & 1)) continue;
    bool still_open = false;
    auto it = std::lower_bound(keyed.begin(), keyed.end(), KeyedText{key, 0, 0});
    for (; it != keyed.end() && it->key == key; ++it) {
      if (found[it->text]) continue;
      std::string_view text = texts[it->text];
      if (at >= it->offset && source.compare(at - it->offset, text.size(), text) == 0) {
        found[it->text] = true;
        --left;
      } else {
        still_open = true;
      }
    }
    if (!still_open) open_keys[key >> 6] &= ~(uint64_t{1} << (key & 63));
  }
  return found;
}

}  // namespace

std::vector<bool> requirements_met(std::string_view source,
                                   std::span<const TextRequirement> requirements) {
  std::vector<std::string_view> texts;
  for (const TextRequirement& requirement : requirements) append_required_texts(requirement, texts);
  std::sort(texts.begin(), texts.end());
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
