#include "rules/toml_document.h"

#include <algorithm>
#include <exception>
#include <new>
#include <tuple>

#include "base/text.h"

namespace vorkel {

namespace {

bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Bytes that end a bare word for the scans below.
bool is_delimiter(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case '#': case '"': case '\'': case '.':
    case '=': case ',': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// The end of the string literal (any of the four forms) that starts at `at`. An unclosed
// literal runs to the end of its line, or of the text for the multi-line forms.
size_t skip_string(std::string_view s, size_t at) {
  size_t n = s.size();
  char quote = s[at];
  bool basic = quote == '"';
  if (s.substr(at, 3) == std::string_view(basic ? "\"\"\"" : "'''")) {
    std::string_view close = basic ? "\"\"\"" : "'''";
    for (size_t i = at + 3; i < n;) {
      if (basic && s[i] == '\\') {
        i += 2;
        continue;
      }
      if (s.substr(i, 3) == close) return i + 3;
      ++i;
    }
    return n;
  }
  size_t i = at + 1;
  while (i < n && s[i] != '\n') {
    if (basic && s[i] == '\\') {
      i = std::min(n, i + 2);
      continue;
    }
    if (s[i] == quote) return i + 1;
    ++i;
  }
  return i;
}

// Counts the keys of the table header that starts at `at` ("[a.b]" or "[[a.b]]") and sets
// `end` just past the last key.
size_t count_header_keys(std::string_view s, size_t at, size_t& end) {
  size_t n = s.size();
  size_t i = at + 1;
  if (i < n && s[i] == '[') ++i;
  size_t keys = 0;
  for (;;) {
    while (i < n && is_blank_byte(s[i])) ++i;
    if (i >= n) break;
    if (s[i] == '"' || s[i] == '\'') {
      i = skip_string(s, i);
    } else if (!is_delimiter(s[i])) {
      while (i < n && !is_delimiter(s[i])) ++i;
    } else {
      break;
    }
    ++keys;
    while (i < n && is_blank_byte(s[i])) ++i;
    if (i < n && s[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  end = i;
  return keys;
}

// An array written as [[header]] sections rather than as an inline array.
bool is_array_of_tables(const toml::array& array) {
  if (array.empty()) return false;
  const toml::table* first = array.front().as_table();
  return first != nullptr && !first->is_inline();
}

// Where a key path or value nesting deeper than `limit` starts, if anywhere. A light scan
// that knows strings, comments, headers, dotted keys and brackets; it may overestimate a
// little, never underestimate.
std::optional<size_t> find_excessive_nesting(std::string_view s, size_t limit) {
  // Every open array or inline table records the depth of the values inside it; keys add
  // the length of their dotted path to the depth they are written at.
  std::vector<size_t> open;
  size_t header_depth = 0;
  size_t chain = 0;           // keys in the dotted path being read
  size_t chain_start = 0;     // where that path starts
  size_t key_chain = 0;       // keys in the path before the last `=`
  enum { kNone, kKey, kDot, kEquals } last = kNone;
  bool line_start = true;
  auto depth = [&] { return open.empty() ? header_depth : open.back(); };

  size_t n = s.size();
  for (size_t i = 0; i < n;) {
    char c = s[i];
    if (c == '\n') {
      line_start = true;
      chain = 0;
      last = kNone;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (line_start && open.empty() && c == '[') {
      size_t end = i;
      header_depth = count_header_keys(s, i, end);
      if (header_depth > limit) return i;
      line_start = false;
      chain = 0;
      last = kNone;
      i = std::max(end, i + 1);
      continue;
    }
    line_start = false;
    if (c == '"' || c == '\'' || !is_delimiter(c)) {
      if (last == kDot) {
        ++chain;
      } else {
        chain = 1;
        chain_start = i;
      }
      // Checked at every key, not only at `=`, so that a header this scan took for an
      // array is still measured.
      if (depth() + chain > limit) return chain_start;
      if (c == '"' || c == '\'') {
        i = skip_string(s, i);
      } else {
        while (i < n && !is_delimiter(s[i])) ++i;
      }
      last = kKey;
      continue;
    }
    switch (c) {
      case '.':
        last = kDot;
        break;
      case '=':
        key_chain = chain;
        chain = 0;
        last = kEquals;
        break;
      case '[':
      case '{': {
        size_t inner = depth() + (last == kEquals ? key_chain : 0) + 1;
        if (inner > limit) return i;
        open.push_back(inner);
        chain = 0;
        last = kNone;
        break;
      }
      case ']':
      case '}':
        if (!open.empty()) open.pop_back();
        chain = 0;
        last = kNone;
        break;
      default:  // ','
        chain = 0;
        last = kNone;
        break;
    }
    ++i;
  }
  return std::nullopt;
}

}  // namespace

std::variant<TomlDocument, TomlError> TomlDocument::parse(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TomlDocument document;
  document.source_ = std::string(text);
  document.line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') document.line_starts_.push_back(i + 1);
  }
  if (std::optional<size_t> at = find_excessive_nesting(text, kMaxTomlNesting)) {
    return document.error(
        "keys and values nested more than " + std::to_string(kMaxTomlNesting) + " levels deep",
        ByteSpan{*at, *at + 1}, {});
  }
  try {
    document.root_ = toml::parse(document.source_);
  } catch (const toml::parse_error& e) {
    size_t at = document.offset_of(e.source().begin);
    return document.error(std::string(e.description()), ByteSpan{at, at}, {});
  } catch (const std::bad_alloc&) {
    // Not a fault of the document: the driver reports it as it reports every other.
    throw;
  } catch (const std::exception& e) {
    return document.error(e.what(), std::nullopt, {});
  }
  return document;
}

size_t TomlDocument::offset_of(const toml::source_position& position) const {
  if (position.line == 0) return 0;
  if (position.line > line_starts_.size()) return source_.size();
  size_t i = line_starts_[position.line - 1];
  size_t line_end = position.line < line_starts_.size() ? line_starts_[position.line] - 1
                                                        : source_.size();
  for (size_t column = 1; column < position.column && i < line_end; ++column) {
    ++i;
    while (i < line_end && is_continuation_byte(source_[i])) ++i;
  }
  return i;
}

std::optional<ByteSpan> TomlDocument::span_of(const toml::source_region& region) const {
  if (region.begin.line == 0) return std::nullopt;
  size_t begin = offset_of(region.begin);
  size_t end = region.end.line == 0 ? begin : offset_of(region.end);
  return ByteSpan{begin, std::max(begin, end)};
}

std::optional<ByteSpan> TomlDocument::span_of(const toml::node& node, size_t depth) const {
  if (const toml::table* table = node.as_table()) {
    if (table->is_inline()) return span_of(node.source());
    if (depth == 0) return std::nullopt;
    std::optional<ByteSpan> span = span_of(node.source());
    if (!span || span->begin >= source_.size() || source_[span->begin] != '[') {
      return std::nullopt;
    }
    size_t end = 0;
    if (count_header_keys(source_, span->begin, end) != depth) return std::nullopt;
    return span;
  }
  if (const toml::array* array = node.as_array()) {
    if (is_array_of_tables(*array)) return std::nullopt;
  }
  return span_of(node.source());
}

std::optional<ByteSpan> TomlDocument::span_of(const toml::key& key) const {
  return span_of(key.source());
}

std::vector<std::pair<const toml::key*, const toml::node*>> TomlDocument::entries(
    const toml::table& table) {
  std::vector<std::pair<const toml::key*, const toml::node*>> result;
  for (auto&& [key, value] : table) result.emplace_back(&key, &value);
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    const toml::source_position& x = a.first->source().begin;
    const toml::source_position& y = b.first->source().begin;
    return std::tie(x.line, x.column) < std::tie(y.line, y.column);
  });
  return result;
}

TomlError TomlDocument::error(std::string message, std::optional<ByteSpan> span,
                              std::vector<std::string> keys) const {
  return TomlError{std::move(message), span, source_, std::move(keys)};
}

}  // namespace vorkel
