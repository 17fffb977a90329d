#include "cli/args/similarity.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "cli/args/test_hooks.h"

namespace vorkel {
namespace {

// Bytes that are not UTF-8 read as U+FFFD, one for each maximal subpart, as in lossy text.
std::vector<UChar32> code_points(std::string_view text) {
  std::vector<UChar32> out;
  for (size_t i = 0; i < text.size();) {
    CodePoint c = next_code_point(text, i);
    out.push_back(static_cast<UChar32>(c.value));
    i += c.length;
  }
  return out;
}

}  // namespace

// The Jaro similarity of two texts, compared by Unicode scalar value (bytes that are not
// UTF-8 count as U+FFFD): 1 for two empty texts, 0 when only one is empty.
double jaro_similarity(std::string_view a_text, std::string_view b_text) {
  std::vector<UChar32> a = code_points(a_text);
  std::vector<UChar32> b = code_points(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;

  size_t range = std::max(a.size(), b.size()) / 2;
  range = range > 0 ? range - 1 : 0;

  std::vector<bool> a_matched(a.size()), b_matched(b.size());
  size_t matches = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    size_t low = i > range ? i - range : 0;
    size_t high = std::min(b.size(), i + range + 1);
    for (size_t j = low; j < high; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  size_t transpositions = 0;
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  transpositions /= 2;

  double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - static_cast<double>(transpositions)) / m) /
         3.0;
}

std::vector<std::string> similar_candidates(std::string_view typed,
                                            const std::vector<std::string>& candidates) {
  std::vector<std::pair<double, std::string>> scored;
  for (const std::string& candidate : candidates) {
    double score = jaro_similarity(typed, candidate);
    if (score > 0.7) scored.emplace_back(score, candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (auto& entry : scored) out.push_back(std::move(entry.second));
  return out;
}

}  // namespace vorkel
