#pragma once

// Harness inputs that carry more than one text are lines: the first line is the text under
// test and each later line `name=value` (split at the first `=`) one entry of a map.

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorkel::fuzz {

struct Entry {
  std::string_view name;
  std::string_view value;
};

struct LineInput {
  std::string_view first;
  std::vector<Entry> entries;  // in input order; lines without `=` are left out
};

// A harness's own invariant: a failure stops the run as a crash, which the fuzzer keeps.
inline void check(bool holds) {
  if (!holds) std::abort();
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline LineInput read_lines(std::string_view input) {
  LineInput out;
  size_t end = input.find('\n');
  out.first = input.substr(0, end);
  while (end != std::string_view::npos) {
    size_t start = end + 1;
    end = input.find('\n', start);
    std::string_view line = input.substr(start, end == std::string_view::npos ? end : end - start);
    size_t equals = line.find('=');
    if (equals != std::string_view::npos)
      out.entries.push_back({line.substr(0, equals), line.substr(equals + 1)});
  }
  return out;
}

}  // namespace vorkel::fuzz
