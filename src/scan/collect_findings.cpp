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
  const WalkRule rule{match, {}, /*any_kind=*/true, &info, &findings};
  return collect_rules_findings(node, path, source, {&rule, 1}, lines);
}

Status collect_rules_findings(TSNode node, std::string_view path, std::string_view source,
                              std::span<const WalkRule> rules,
                              const std::vector<std::string_view>& lines) {
  if (rules.empty()) return {};
  // The rules each node kind is offered to, in rule order: `by_kind[symbol]` is 1 + the
  // index of its list in `kind_rules`, or 0 when no rule tests that kind.
  std::vector<uint32_t> by_kind(ts_language_symbol_count(ts_tree_language(node.tree)), 0);
  std::vector<std::vector<size_t>> kind_rules;
  std::vector<size_t> any_kind_rules;
  for (size_t r = 0; r < rules.size(); ++r) {
    if (rules[r].any_kind) {
      any_kind_rules.push_back(r);
      continue;
    }
    for (size_t k = 0; k < rules[r].kinds.count; ++k) {
      TSSymbol symbol = rules[r].kinds.symbols[k];
      if (symbol >= by_kind.size()) continue;
      if (by_kind[symbol] == 0) {
        kind_rules.emplace_back();
        by_kind[symbol] = static_cast<uint32_t>(kind_rules.size());
      }
      kind_rules[by_kind[symbol] - 1].push_back(r);
    }
  }

  // A rule stops at its own failure, and the rules after the first failed one stop with
  // it: their failures and findings no longer count.
  std::vector<bool> stopped(rules.size(), false);
  size_t running = rules.size();
  std::optional<size_t> failed_rule;
  std::string failure;
  auto stop_from = [&](size_t first) {
    for (size_t r = first; r < rules.size(); ++r) {
      if (!stopped[r]) {
        stopped[r] = true;
        --running;
      }
    }
  };

  // Made on the first finding, then shared.
  std::optional<std::string> path_text;
  bool source_valid = false;

  // The node itself, then its named descendants in pre-order.
  NamedDescendants walk(node);
  for (std::optional<TSNode> at = node; at && running > 0; at = walk.next()) {
    TSNode current = *at;
    if (any_kind_rules.empty() && !may_hold_pattern_kinds(current, source)) walk.skip_children();
    TSSymbol symbol = ts_node_symbol(current);
    const std::vector<size_t>* of_kind =
        symbol < by_kind.size() && by_kind[symbol] != 0 ? &kind_rules[by_kind[symbol] - 1]
                                                        : nullptr;
    if (!of_kind && any_kind_rules.empty()) continue;

    // What the findings at this node share, taken once for all rules that match here.
    std::optional<TSPoint> start;
    std::optional<std::string_view> text;
    auto offer = [&](size_t r) {
      if (stopped[r]) return;
      const WalkRule& rule = rules[r];
      std::optional<StringMap> captures = rule.match(current);
      if (!captures) return;
      if (!start) start = ts_node_start_point(current);
      if (rule.info->id && node_is_suppressed(lines, start->row, *rule.info->id)) return;
      uint32_t start_byte = ts_node_start_byte(current);
      uint32_t end_byte = ts_node_end_byte(current);
      if (!path_text) {
        path_text = lossy_utf8(path);
        source_valid = is_valid_utf8(source);
      }
      if (!text) {
        std::string_view taken = node_text(current, source).value_or(std::string_view{});
        if (std::optional<Utf8Error> error =
                range_utf8_error(source, source_valid, taken, start_byte, end_byte)) {
          failed_rule = r;
          failure = "invalid UTF-8 in " + *path_text + ": " + describe_utf8_error(*error);
          stop_from(r);
          return;
        }
        text = first_line(taken);
      }
      Finding finding;
      finding.path = *path_text;
      finding.line = uint64_t{start->row} + 1;
      finding.column = uint64_t{start->column} + 1;
      finding.text = *text;
      finding.rule_id = rule.info->id;
      finding.message = rule.info->message;
      finding.severity = rule.info->severity;
      finding.start_byte = start_byte;
      finding.end_byte = end_byte;
      finding.captures = std::move(*captures);
      rule.findings->push_back(std::move(finding));
    };
    if (of_kind) {
      for (size_t r : *of_kind) offer(r);
    }
    for (size_t r : any_kind_rules) offer(r);
  }
  if (failed_rule) return fail(std::move(failure));
  return {};
}

}  // namespace vorkel
