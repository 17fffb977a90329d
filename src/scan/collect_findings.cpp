#include "scan/collect_findings.h"

#include <optional>

#include "base/text.h"
#include "query/syntax_walk.h"
#include "scan/suppression.h"

namespace vorkel {
namespace {

// Whether source[start, end) decodes. In a valid source that is a matter of the two ends
// not cutting a character, which keeps nested matches from decoding the same bytes again
// and again; otherwise the range itself is decoded.
std::optional<Utf8Error> range_utf8_error(std::string_view source, bool source_valid,
                                          std::string_view range, size_t start, size_t end) {
  if (source_valid) {
    bool start_cut = start < source.size() && is_continuation_byte(source[start]);
    bool end_cut = end < source.size() && is_continuation_byte(source[end]);
    if (!start_cut && !end_cut) return std::nullopt;
  }
  return find_utf8_error(range);
}

}  // namespace

std::string_view first_line(std::string_view text) {
  size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return text;
  std::string_view line = text.substr(0, feed);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

Status collect_findings(TSNode node, std::string_view path, std::string_view source,
                        NodeMatcher match, const RuleInfo& info,
                        const std::vector<std::string_view>& lines,
                        std::vector<Finding>& findings) {
  // Both made on the first finding, then shared.
  std::optional<std::string> path_text;
  bool source_valid = false;
  // The node itself, then its named descendants in pre-order.
  NamedDescendants walk(node);
  for (std::optional<TSNode> at = node; at; at = walk.next()) {
    TSNode current = *at;
    std::optional<StringMap> captures = match(current);
    TSPoint start = captures ? ts_node_start_point(current) : TSPoint{};
    if (captures && !(info.id && node_is_suppressed(lines, start.row, *info.id))) {
      if (!path_text) {
        path_text = lossy_utf8(path);
        source_valid = is_valid_utf8(source);
      }
      uint32_t start_byte = ts_node_start_byte(current);
      uint32_t end_byte = ts_node_end_byte(current);
      std::string_view text = node_text(current, source).value_or(std::string_view{});
      if (std::optional<Utf8Error> error =
              range_utf8_error(source, source_valid, text, start_byte, end_byte))
        return fail("invalid UTF-8 in " + *path_text + ": " + describe_utf8_error(*error));
      Finding finding;
      finding.path = *path_text;
      finding.line = uint64_t{start.row} + 1;
      finding.column = uint64_t{start.column} + 1;
      finding.text = first_line(text);
      finding.rule_id = info.id;
      finding.message = info.message;
      finding.severity = info.severity;
      finding.start_byte = start_byte;
      finding.end_byte = end_byte;
      finding.captures = std::move(*captures);
      findings.push_back(std::move(finding));
    }
  }
  return {};
}

}  // namespace vorkel
