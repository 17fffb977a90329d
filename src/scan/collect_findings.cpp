#include "scan/collect_findings.h"

#include <optional>

#include "base/text.h"
#include "scan/suppression.h"

namespace vorkel {
namespace {

// Moves the cursor to the next named sibling; false (and somewhere among the later
// siblings) when there is none.
bool goto_next_named_sibling(TSTreeCursor* cursor) {
  while (ts_tree_cursor_goto_next_sibling(cursor))
    if (ts_node_is_named(ts_tree_cursor_current_node(cursor))) return true;
  return false;
}

// Moves the cursor to the first named child; when there is none, it stays where it was.
bool goto_first_named_child(TSTreeCursor* cursor) {
  if (!ts_tree_cursor_goto_first_child(cursor)) return false;
  if (ts_node_is_named(ts_tree_cursor_current_node(cursor)) || goto_next_named_sibling(cursor))
    return true;
  ts_tree_cursor_goto_parent(cursor);
  return false;
}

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

class Cursor {
 public:
  explicit Cursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  ~Cursor() { ts_tree_cursor_delete(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  TSTreeCursor* get() { return &cursor_; }

 private:
  TSTreeCursor cursor_;
};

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
  Cursor cursor(node);
  for (;;) {
    TSNode current = ts_tree_cursor_current_node(cursor.get());
    std::optional<StringMap> captures = match(current);
    TSPoint start = captures ? ts_node_start_point(current) : TSPoint{};
    if (captures && !(info.id && node_is_suppressed(lines, start.row, *info.id))) {
      if (!path_text) {
        path_text = lossy_utf8(path);
        source_valid = is_valid_utf8(source);
      }
      uint32_t start_byte = ts_node_start_byte(current);
      uint32_t end_byte = ts_node_end_byte(current);
      std::string_view text;
      if (start_byte <= end_byte && end_byte <= source.size())
        text = source.substr(start_byte, end_byte - start_byte);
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
    // Next in pre-order: the first named child, else the next named sibling of the nearest
    // node on the way back up. The cursor cannot climb above `node`.
    if (goto_first_named_child(cursor.get())) continue;
    for (;;) {
      if (goto_next_named_sibling(cursor.get())) break;
      if (!ts_tree_cursor_goto_parent(cursor.get())) return {};
    }
  }
}

}  // namespace vorkel
