#include "findings/suppression.h"

#include "base/text.h"

namespace vorkel {
namespace {

constexpr std::string_view kIgnoreFileMarker = "vorkel: ignore-file";

// Whether `line` carries `marker` for `rule_id`. Only the first occurrence counts; the rest
// of the line, trimmed of white space, is either empty (every rule) or cut at spaces, tabs
// and commas into items, one of which must equal the id.
bool line_has_marker(std::string_view line, std::string_view marker, std::string_view rule_id) {
  size_t at = line.find(marker);
  if (at == std::string_view::npos) return false;
  std::string_view rest = trim_white_space(line.substr(at + marker.size()));
  if (rest.empty()) return true;
  // Adjacent separators leave empty items, which never equal a real id.
  size_t start = 0;
  for (;;) {
    size_t end = rest.find_first_of(" \t,", start);
    std::string_view item = rest.substr(start, end == std::string_view::npos ? end : end - start);
    if (item == rule_id) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

bool file_ignores_rule(const std::vector<std::string_view>& lines, std::string_view rule_id) {
  for (std::string_view line : lines)
    if (line_has_marker(line, kIgnoreFileMarker, rule_id)) return true;
  return false;
}

bool node_is_suppressed(const std::vector<std::string_view>& lines, uint32_t start_row,
                        std::string_view rule_id) {
  auto covers = [&](size_t row) {
    return row < lines.size() && line_has_marker(lines[row], kIgnoreMarker, rule_id);
  };
  // On row 0 "the line above" is row 0 again.
  return covers(start_row) || covers(start_row == 0 ? 0 : start_row - 1);
}

}  // namespace vorkel
