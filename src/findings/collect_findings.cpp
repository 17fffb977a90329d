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

// One walk of a tree that serves several rules: which rules each node is offered to, and the
// findings they make there.
class RulesWalk {
 public:
  RulesWalk(std::string_view path, std::string_view source, std::span<const WalkRule> rules,
            const std::vector<std::string_view>& lines, const TSLanguage* language)
      : path_(path),
        source_(source),
        rules_(rules),
        lines_(lines),
        by_kind_(language, rules),
        pattern_kinds_only_(by_kind_.any_kind().empty()),
        holds_here_(rules.size(), true),
        stopped_(rules.size(), false),
        running_(rules.size()) {
    // When every rule knows a text its matches hold, a node holding none of the texts of the
    // rules still running can match no rule, and nothing below it can either.
    if (pattern_kinds_only_ &&
        std::all_of(rules.begin(), rules.end(),
                    [](const WalkRule& rule) { return !rule.holds.empty(); })) {
      for (const WalkRule& rule : rules) places_.emplace_back(source, rule.holds);
    }
  }

  // The node itself, then its named descendants in pre-order.
  Status run(TSNode node) {
    NamedDescendants walk(node);
    for (std::optional<TSNode> at = node; at && running_ > 0; at = walk.next()) {
      TSNode current = *at;
      if (!places_.empty() && !note_rules_holding(current)) {
        walk.skip_children();
        continue;
      }
      if (pattern_kinds_only_ && !may_hold_pattern_kinds(current, source_)) walk.skip_children();
      const std::vector<size_t>* of_kind = by_kind_.of_kind(ts_node_symbol(current));
      if (!of_kind && pattern_kinds_only_) continue;
      NodeFacts facts;
      if (of_kind) {
        for (size_t r : *of_kind) offer(r, current, facts);
      }
      for (size_t r : by_kind_.any_kind()) offer(r, current, facts);
    }
    if (failure_) return fail(std::move(*failure_));
    return {};
  }

 private:
  // What the findings at one node share, taken once for all rules that match there.
  struct NodeFacts {
    std::optional<TSPoint> start;
    std::optional<std::string_view> text;
  };

  // Notes for each running rule whether the node holds its text; false when it holds none.
  bool note_rules_holding(TSNode node) {
    uint32_t start_byte = ts_node_start_byte(node);
    uint32_t end_byte = ts_node_end_byte(node);
    bool any = false;
    for (size_t r = 0; r < rules_.size(); ++r) {
      holds_here_[r] = !stopped_[r] && places_[r].within(start_byte, end_byte);
      any = any || holds_here_[r];
    }
    return any;
  }

  // Rule r's finding at the node, when it matches there and no comment silences it.
  void offer(size_t r, TSNode node, NodeFacts& facts) {
    if (stopped_[r] || !holds_here_[r]) return;
    const WalkRule& rule = rules_[r];
    std::optional<StringMap> captures = rule.match(node);
    if (!captures) return;
    if (!facts.start) facts.start = ts_node_start_point(node);
    if (rule.info->id && node_is_suppressed(lines_, facts.start->row, *rule.info->id)) return;
    uint32_t start_byte = ts_node_start_byte(node);
    uint32_t end_byte = ts_node_end_byte(node);
    if (!path_text_) {
      path_text_ = lossy_utf8(path_);
      source_valid_ = is_valid_utf8(source_);
    }
    if (!facts.text) {
      std::string_view taken = node_text(node, source_).value_or(std::string_view{});
      if (std::optional<Utf8Error> error =
              range_utf8_error(source_, source_valid_, taken, start_byte, end_byte)) {
        fail_from(r, "invalid UTF-8 in " + *path_text_ + ": " + describe_utf8_error(*error));
        return;
      }
      facts.text = first_line(taken);
    }
    Finding finding;
    finding.path = *path_text_;
    finding.line = uint64_t{facts.start->row} + 1;
    finding.column = uint64_t{facts.start->column} + 1;
    finding.text = *facts.text;
    finding.rule_id = rule.info->id;
    finding.message = rule.info->message;
    finding.severity = rule.info->severity;
    finding.start_byte = start_byte;
    finding.end_byte = end_byte;
    finding.captures = std::move(*captures);
    rule.findings->push_back(std::move(finding));
  }

  // A rule stops at its own failure, and the rules after the first failed one stop with it:
  // their failures and findings no longer count.
  void fail_from(size_t first, std::string message) {
    failure_ = std::move(message);
    for (size_t r = first; r < rules_.size(); ++r) {
      if (!stopped_[r]) {
        stopped_[r] = true;
        --running_;
      }
    }
  }

  std::string_view path_;
  std::string_view source_;
  std::span<const WalkRule> rules_;
  const std::vector<std::string_view>& lines_;
  RulesByKind by_kind_;
  const bool pattern_kinds_only_;
  std::vector<TextPlaces> places_;
  std::vector<bool> holds_here_;
  std::vector<bool> stopped_;
  size_t running_;
  std::optional<std::string> failure_;
  // Made on the first finding, then shared.
  std::optional<std::string> path_text_;
  bool source_valid_ = false;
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
  return RulesWalk(path, source, rules, lines, ts_tree_language(node.tree)).run(node);
}

}  // namespace vorkel
