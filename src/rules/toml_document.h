#pragma once

// A TOML text parsed with toml++, kept together with its source so that the configuration
// reader can point at any key or value by its byte span, and can visit a table's keys in
// the order the document gives them (toml++ keeps them sorted).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <toml++/toml.h>

#include "rules/toml_error.h"

namespace vorkel {

// Deeper key paths than this are refused before toml++ sees them: it walks nested tables
// recursively and would run out of stack.
inline constexpr size_t kMaxTomlNesting = 1000;

class TomlDocument {
 public:
  // Parses a whole document. A UTF-8 byte-order mark at the very start is skipped and is
  // not part of source(). A syntax error (toml++'s own wording) or a document nested deeper
  // than kMaxTomlNesting fails.
  static std::variant<TomlDocument, TomlError> parse(std::string_view text);

  const toml::table& root() const { return root_; }
  const std::string& source() const { return source_; }

  // The span of a value: a string with its quotes, an array or inline table with its
  // brackets, a table with a header line of its own that header. Tables made by dotted keys
  // or only implied by a longer header, arrays of tables and the root have none. `depth` is
  // the number of keys from the root to the node (elements of an array of tables count as
  // the array itself); it tells a table's own header from a header that only implies it.
  std::optional<ByteSpan> span_of(const toml::node& node, size_t depth) const;
  // The span of a key where it is first written, quotes included.
  std::optional<ByteSpan> span_of(const toml::key& key) const;

  // The entries of a table in document order (the order in which their keys first appear).
  static std::vector<std::pair<const toml::key*, const toml::node*>> entries(
      const toml::table& table);

  TomlError error(std::string message, std::optional<ByteSpan> span,
                  std::vector<std::string> keys) const;

 private:
  TomlDocument() = default;
  size_t offset_of(const toml::source_position& position) const;
  std::optional<ByteSpan> span_of(const toml::source_region& region) const;

  std::string source_;
  std::vector<size_t> line_starts_;
  toml::table root_;
};

}  // namespace vorkel
