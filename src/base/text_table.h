#pragma once

// Texts held once each and named by a small number, for data that repeats a few texts many
// times over (the result cache's results keys, paths and rule fields). A text once added
// stays for the table's life, so its number stays valid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorkel {

class TextTable {
 public:
  TextTable() = default;
  TextTable(const TextTable& other);
  TextTable& operator=(const TextTable& other);
  TextTable(TextTable&&) noexcept = default;
  TextTable& operator=(TextTable&&) noexcept = default;

  // The text's number, adding the text when it is new.
  uint32_t add(std::string_view text);
  std::optional<uint32_t> find(std::string_view text) const;
  const std::string& operator[](uint32_t id) const { return *texts_[id]; }
  size_t size() const { return texts_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<const std::string*> texts_;  // by number: the keys of `ids_`, whose nodes stay put
};

}  // namespace vorkel
