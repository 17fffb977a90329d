#include "findings/match_file.h"

#include <cstdint>
#include <optional>
#include <span>

#include "findings/collect_findings.h"
#include "findings/suppression.h"
#include "findings/text_prefilter.h"
#include "query/match.h"
#include "query/required_text.h"
#include "query/resolver/build_scopes.h"
#include "query/scope_needs.h"

namespace vorkel {
namespace {

// One query to run over a file, and what its findings say about the rule.
struct FileQuery {
  const Query* query = nullptr;
  const RuleInfo* info = nullptr;
};

// The callee of the call the walk is at, taken once for all queries anchored at calls: the
// walk offers a node to every rule before it moves on.
struct CalleeMemo {
  const void* node_id = nullptr;
  uint32_t start_byte = 0;
  std::optional<CallCallee> callee;

  const std::optional<CallCallee>& at(TSNode node, std::string_view source,
                                      const ScopeTable& scopes) {
    uint32_t start = ts_node_start_byte(node);
    if (node.id != node_id || start != start_byte) {
      node_id = node.id;
      start_byte = start;
      callee = call_callee(node, source, scopes);
    }
    return callee;
  }
};

// The query evaluator bound to one file's source and scope table.
struct QueryMatcher {
  const Query* query;
  std::string_view source;
  const ScopeTable* scopes;
  CalleeMemo* callees;

  std::optional<StringMap> operator()(TSNode node) const {
    if (query->anchor.kind != PatternKind::Call)
      return first_query_match(node, source, *query, *scopes);
    return first_query_match(node, source, *query, *scopes, callees->at(node, source, *scopes));
  }
};

// The lines are cut only when some rule has an id (without one no marker is ever read) and
// the source holds the node marker, which begins the file marker too: without it no line
// can carry either, and no lines at all give the same answers.
std::vector<std::string_view> lines_for_markers(std::string_view source, bool any_rule_id) {
  if (!any_rule_id || source.find(kIgnoreMarker) == std::string_view::npos) return {};
  return source_lines(source);
}

// One parse, then one walk for every query that can match in the file; one list per query,
// each in finding order. A query that a "vorkel: ignore-file" line covers, or whose required
// texts the source lacks, finds nothing without being run; when no query is left, no scope
// table is built and nothing is walked. The table is also left out when the file's imports
// cannot make it matter to the queries that run.
Result<std::vector<std::vector<Finding>>> match_file_queries(PythonParser& parser,
                                                             std::string_view path,
                                                             std::string_view source,
                                                             std::span<const FileQuery> queries) {
  Result<SyntaxTree> tree = parse_source(parser, path, source);
  if (!tree.ok()) return std::move(tree).take_error();
  bool any_rule_id = false;
  for (const FileQuery& query : queries) any_rule_id = any_rule_id || query.info->id.has_value();
  std::vector<std::string_view> lines = lines_for_markers(source, any_rule_id);

  std::vector<std::vector<Finding>> per_query(queries.size());
  std::vector<size_t> running;
  std::vector<TextRequirement> requirements;
  for (size_t i = 0; i < queries.size(); ++i) {
    const RuleInfo& info = *queries[i].info;
    if (info.id && file_ignores_rule(lines, *info.id)) continue;
    running.push_back(i);
    requirements.push_back(query_requirement(*queries[i].query));
  }
  std::vector<bool> can_match = requirements_met(source, requirements);
  std::vector<size_t> walked;
  std::vector<ScopeNeeds> scope_needs;
  for (size_t k = 0; k < running.size(); ++k) {
    if (!can_match[k]) continue;
    walked.push_back(running[k]);
    scope_needs.push_back(query_scope_needs(*queries[running[k]].query));
  }
  if (walked.empty()) return per_query;

  const bool resolves = file_needs_scopes(tree->root(), source, scope_needs);
  ScopeTable scopes = resolves ? build_scopes(tree->root(), source) : ScopeTable();
  CalleeMemo callees;
  // Every matcher in place before a WalkRule refers to one.
  std::vector<QueryMatcher> matchers;
  for (size_t i : walked)
    matchers.push_back(QueryMatcher{queries[i].query, source, &scopes, &callees});
  std::vector<WalkRule> walk_rules;
  walk_rules.reserve(walked.size());
  for (size_t k = 0; k < walked.size(); ++k) {
    const size_t i = walked[k];
    const Query& query = *queries[i].query;
    walk_rules.push_back(WalkRule{matchers[k], pattern_node_kinds(query.anchor.kind),
                                  /*any_kind=*/false, queries[i].info, &per_query[i],
                                  matched_node_text(query.anchor, resolves).value_or("")});
  }
  Status matched = collect_rules_findings(tree->root(), path, source, walk_rules, lines);
  if (!matched.ok()) return std::move(matched).take_error();
  for (std::vector<Finding>& findings : per_query) sort_findings(findings);
  return per_query;
}

}  // namespace

Result<std::vector<Finding>> match_file(PythonParser& parser, std::string_view path,
                                        std::string_view source, const Query& query,
                                        const RuleInfo& info) {
  const FileQuery one{&query, &info};
  Result<std::vector<std::vector<Finding>>> lists =
      match_file_queries(parser, path, source, {&one, 1});
  if (!lists.ok()) return std::move(lists).take_error();
  return std::move(lists->front());
}

Result<std::vector<std::vector<Finding>>> match_file_rules(PythonParser& parser,
                                                           std::string_view path,
                                                           std::string_view source,
                                                           const std::vector<SelectedRule>& rules) {
  std::vector<FileQuery> queries;
  queries.reserve(rules.size());
  for (const SelectedRule& rule : rules)
    queries.push_back(FileQuery{rule.query, &rule.info});
  return match_file_queries(parser, path, source, queries);
}

}  // namespace vorkel
