/*
 * Interns texts: `ids_` maps each text to its number, and `texts_` points at those map keys by
 * number. Lookup by text hashes a string_view, and lookup by number indexes.
 */
#include "base/text_table.h"

namespace vorkel {

TextTable::TextTable(const TextTable& other) { *this = other; }

// Copying `texts_` would copy pointers into the other table's map, so the copy re-adds every text
// in number order, which gives each text the same number.
TextTable& TextTable::operator=(const TextTable& other) {
  if (this == &other) return *this;
  ids_.clear();
  texts_.clear();
  for (const std::string* text : other.texts_) add(*text);
  return *this;
}

uint32_t TextTable::add(std::string_view text) {
  auto found = ids_.find(text);
  if (found != ids_.end()) return found->second;
  // Numbers are handed out as 0, 1, 2 and so on, in order of first addition.
  auto id = static_cast<uint32_t>(texts_.size());
  auto [added, inserted] = ids_.emplace(std::string(text), id);
  texts_.push_back(&added->first);
  return id;
}

std::optional<uint32_t> TextTable::find(std::string_view text) const {
  auto found = ids_.find(text);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vorkel
