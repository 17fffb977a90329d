/*
 * Runs compiled queries over one parsed Python source and returns their findings. Each entry point
 * parses once and builds one scope table. It cuts lines only when a rule id could make a marker
 * matter. match_query_in_tree walks the tree for each query and sorts that query's findings.
 */
#include "scan/match_file.h"

#include <optional>

#include "query/match.h"
#include "query/resolver/build_scopes.h"
#include "scan/collect_findings.h"
#include "scan/suppression.h"

namespace vorkel {
namespace {

// One query over the whole parsed file, appended to `findings` and sorted.
Status match_query_in_tree(TSNode root, std::string_view path, std::string_view source,
                           const Query& query, const RuleInfo& info, const ScopeTable& scopes,
                           const std::vector<std::string_view>& lines,
                           std::vector<Finding>& findings) {
  // Binds source, query and scopes, so collect_findings passes only a node and gets back that
  // node's first match, if any.
  auto first_match = [&](TSNode node) { return first_query_match(node, source, query, scopes); };
  Status walked = collect_findings(root, path, source, first_match, info, lines, findings);
  if (!walked.ok()) return walked;
  sort_findings(findings);
  return {};
}

// The lines are cut only when some rule has an id: without one no marker is ever read.
std::vector<std::string_view> lines_for_markers(std::string_view source, bool any_rule_id) {
  return any_rule_id ? source_lines(source) : std::vector<std::string_view>{};
}

}  // namespace

Result<std::vector<Finding>> match_file(PythonParser& parser, std::string_view path,
                                        std::string_view source, const Query& query,
                                        const RuleInfo& info) {
  Result<SyntaxTree> tree = parse_source(parser, path, source);
  if (!tree.ok()) return std::move(tree).take_error();
  std::vector<std::string_view> lines = lines_for_markers(source, info.id.has_value());
  // The file-wide ignore is checked before the scope table is built, so an ignored file costs only
  // the parse and the line split.
  if (info.id && file_ignores_rule(lines, *info.id)) return std::vector<Finding>{};
  ScopeTable scopes = build_scopes(tree->root(), source);
  std::vector<Finding> findings;
  Status matched =
      match_query_in_tree(tree->root(), path, source, query, info, scopes, lines, findings);
  if (!matched.ok()) return std::move(matched).take_error();
  return findings;
}

Result<std::vector<std::vector<Finding>>> match_file_rules(PythonParser& parser,
                                                           std::string_view path,
                                                           std::string_view source,
                                                           const std::vector<SelectedRule>& rules) {
  Result<SyntaxTree> tree = parse_source(parser, path, source);
  if (!tree.ok()) return std::move(tree).take_error();
  ScopeTable scopes = build_scopes(tree->root(), source);
  bool any_rule_id = false;
  // One rule with an id is enough to cut the lines for every rule; with none, lines stays empty.
  for (const SelectedRule& rule : rules) any_rule_id = any_rule_id || rule.info.id.has_value();
  std::vector<std::string_view> lines = lines_for_markers(source, any_rule_id);

  std::vector<std::vector<Finding>> per_rule;
  per_rule.reserve(rules.size());
  for (const SelectedRule& rule : rules) {
    // The slot is taken before the ignore check, so per_rule holds one list per rule, in rule
    // order, and an ignored rule's list stays empty.
    std::vector<Finding>& findings = per_rule.emplace_back();
    if (rule.info.id && file_ignores_rule(lines, *rule.info.id)) continue;
    Status matched = match_query_in_tree(tree->root(), path, source, rule.compiled->query,
                                         rule.info, scopes, lines, findings);
    // The first failing rule discards the lists already built for the rules before it.
    if (!matched.ok()) return std::move(matched).take_error();
  }
  return per_rule;
}

}  // namespace vorkel
