#include "findings/collect_findings.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "findings/suppression.h"
#include "query/syntax/syntax_walk.h"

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

// The rules each node kind is offered to, in rule order, and the rules offered every node.
class RulesByKind {
 public:
  RulesByKind(const TSLanguage* language, std::span<const WalkRule> rules)
      : list_of_symbol_(ts_language_symbol_count(language), 0) {
    for (size_t r = 0; r < rules.size(); ++r) {
      if (rules[r].any_kind) {
        any_kind_.push_back(r);
        continue;
      }
      for (size_t k = 0; k < rules[r].kinds.count; ++k) {
        TSSymbol symbol = rules[r].kinds.symbols[k];
        if (symbol >= list_of_symbol_.size()) continue;
        if (list_of_symbol_[symbol] == 0) {
          lists_.emplace_back();
          list_of_symbol_[symbol] = static_cast<uint32_t>(lists_.size());
        }
        lists_[list_of_symbol_[symbol] - 1].push_back(r);
      }
    }
  }

  // The rules that test this kind, or null when none does.
  const std::vector<size_t>* of_kind(TSSymbol symbol) const {
    if (symbol >= list_of_symbol_.size() || list_of_symbol_[symbol] == 0) return nullptr;
    return &lists_[list_of_symbol_[symbol] - 1];
  }
  const std::vector<size_t>& any_kind() const { return any_kind_; }

 private:
  // 1 + the index of the symbol's list in `lists_`, or 0.
  std::vector<uint32_t> list_of_symbol_;
  std::vector<std::vector<size_t>> lists_;
  std::vector<size_t> any_kind_;
};

// Where a text occurs in the source, asked about nodes in pre-order, whose starts never go
// back; an earlier start is still answered, from the beginning.
class TextPlaces {
 public:
  TextPlaces(std::string_view source, std::string_view text) : size_(text.size()) {
    for_each_occurrence(source, text, [&](size_t found) { starts_.push_back(found); });
  }

  // Whether the text occurs wholly inside [start, end).
  bool within(size_t start, size_t end) {
    if (next_ > 0 && starts_[next_ - 1] >= start) next_ = 0;
    while (next_ < starts_.size() && starts_[next_] < start) ++next_;
    return next_ < starts_.size() && starts_[next_] + size_ <= end;
  }

 private:
  size_t size_;
  std::vector<size_t> starts_;
  size_t next_ = 0;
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
  const WalkRule rule{match, {}, /*any_kind=*/true, &info, &findings, /*holds=*/{}};
  return collect_rules_findings(node, path, source, {&rule, 1}, lines);
}

Status collect_rules_findings(TSNode node, std::string_view path, std::string_view source,
                              std::span<const WalkRule> rules,
                              const std::vector<std::string_view>& lines) {
  if (rules.empty()) return {};
  RulesByKind by_kind(ts_tree_language(node.tree), rules);
  const bool pattern_kinds_only = by_kind.any_kind().empty();
  // When every rule knows a text its matches hold, a node holding none of the texts of the
  // rules still running can match no rule, and nothing below it can either.
  std::vector<TextPlaces> places;
  if (pattern_kinds_only && std::all_of(rules.begin(), rules.end(),
                                        [](const WalkRule& rule) { return !rule.holds.empty(); })) {
    for (const WalkRule& rule : rules) places.emplace_back(source, rule.holds);
  }
  std::vector<bool> holds_here(rules.size(), true);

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
    if (!places.empty()) {
      uint32_t start_byte = ts_node_start_byte(current);
      uint32_t end_byte = ts_node_end_byte(current);
      bool any = false;
      for (size_t r = 0; r < rules.size(); ++r) {
        holds_here[r] = !stopped[r] && places[r].within(start_byte, end_byte);
        any = any || holds_here[r];
      }
      if (!any) {
        walk.skip_children();
        continue;
      }
    }
    if (pattern_kinds_only && !may_hold_pattern_kinds(current, source)) walk.skip_children();
    const std::vector<size_t>* of_kind = by_kind.of_kind(ts_node_symbol(current));
    if (!of_kind && pattern_kinds_only) continue;

    // What the findings at this node share, taken once for all rules that match here.
    std::optional<TSPoint> start;
    std::optional<std::string_view> text;
    auto offer = [&](size_t r) {
      if (stopped[r] || !holds_here[r]) return;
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
    for (size_t r : by_kind.any_kind()) offer(r);
  }
  if (failed_rule) return fail(std::move(failure));
  return {};
}

}  // namespace vorkel
