/*
 * Decides how a query, or a single node pattern, matches at one tree node, producing capture sets
 * into a sink. each_query_match_at first matches the anchor pattern with no captures. When the
 * query has a condition, it then evaluates that condition once per anchor set through
 * each_condition_match. Each pattern helper tests the node kind before it takes text or resolves
 * names. For a call anchor, a caller may pass a callee already taken by call_callee, so that
 * several queries at one call share one resolution. Each producer passes on a false from the sink
 * to stop the search, which first_query_match_at uses to stop after one set.
 */
#include "query/match.h"

#include <utility>

#include "query/condition.h"
#include "query/resolver/resolve_name.h"
#include "query/syntax/python_grammar.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {
namespace {

// The text of the node's field, tested with match_value.
bool each_field_text_match(TSNode node, TSFieldId field, std::string_view source,
                           const ValuePredicate& value, const CaptureSet& incoming,
                           CaptureSink sink) {
  TSNode child = ts_node_child_by_field_id(node, field);
  // A missing name field yields no set but returns true, so the caller's search goes on.
  if (ts_node_is_null(child)) return true;
  return offer(match_node_text(child, source, value, incoming), sink);
}

// What a call pattern tests once it has the callee and its resolution: Resolved, the raw
// text then the qualified name; Local, nothing for an Exact value, else the raw text;
// Unbound, the raw text.
bool each_resolution_match(const Resolution& resolution, const ValuePredicate& value,
                           std::string_view callee, const CaptureSet& incoming,
                           CaptureSink sink) {
  switch (resolution.kind) {
    case Resolution::Kind::Resolved:
      // The raw text comes first, then the qualified name. A value that matches both, such as a
      // capture, yields two sets, and a stop after the first skips the second.
      if (!offer(match_value(value, callee, incoming), sink)) return false;
      return offer(match_value(value, resolution.qualified_name, incoming), sink);
    case Resolution::Kind::Local:
      // The local binding hides the import: an exact name would claim the imported thing.
      if (value.kind == ValuePredicate::Kind::Exact) return true;
      return offer(match_value(value, callee, incoming), sink);
    case Resolution::Kind::Unbound:
      return offer(match_value(value, callee, incoming), sink);
  }
  return true;
}

// Every named node below an import statement, in pre-order, each whole text tested; one set
// per success.
bool each_import_name_match(TSNode statement, std::string_view source,
                            const ValuePredicate& value, const CaptureSet& incoming,
                            CaptureSink sink) {
  // The walk stops at the first declined set, leaving later nodes untested.
  NamedDescendants walk(statement);
  while (std::optional<TSNode> node = walk.next()) {
    if (!offer(match_node_text(*node, source, value, incoming), sink)) return false;
  }
  return true;
}

// The query at the node; with `callee` (call_callee of the node), a call pattern as the
// anchor is tested on it instead of taking and resolving the callee.
bool each_query_match_at(TSNode node, std::string_view source, const Query& query,
                         const ScopeTable& scopes, const std::optional<CallCallee>* callee,
                         CaptureSink sink) {
  auto each_anchor_match = [&](CaptureSink anchor_sink) {
    // The shortcut relies on callee having come from call_callee of this node. An empty callee
    // means the node is not a call, so the anchor yields nothing and returns true.
    if (callee && query.anchor.kind == PatternKind::Call) {
      return !*callee || each_resolution_match((*callee)->resolution, query.anchor.value,
                                               (*callee)->text, {}, anchor_sink);
    }
    // The anchor starts from an empty capture set, so its captures come only from its own value.
    return each_node_pattern_match(node, source, query.anchor, scopes, {}, anchor_sink);
  };
  if (!query.condition) return each_anchor_match(sink);
  const Condition& condition = *query.condition;
  // Each anchor set becomes the incoming set of one condition run, so results follow anchor order
  // and the condition can test the captures the anchor made.
  return each_anchor_match([&](CaptureSet&& anchor_set) {
    return each_condition_match(node, source, condition, scopes, anchor_set, sink);
  });
}

std::optional<CaptureSet> first_query_match_at(TSNode node, std::string_view source,
                                               const Query& query, const ScopeTable& scopes,
                                               const std::optional<CallCallee>* callee) {
  std::optional<CaptureSet> first;
  // The sink keeps the set and returns false, so evaluation stops after the first match.
  each_query_match_at(node, source, query, scopes, callee, [&first](CaptureSet&& set) {
    first = std::move(set);
    return false;
  });
  return first;
}

bool each_query_match(TSNode node, std::string_view source, const Query& query,
                      const ScopeTable& scopes, CaptureSink sink) {
  // A null callee pointer makes a call anchor take and resolve its callee itself; this signature
  // fits collect_matches.
  return each_query_match_at(node, source, query, scopes, nullptr, sink);
}

}  // namespace

MatchResult match_query(TSNode node, std::string_view source, const Query& query,
                        const ScopeTable& scopes) {
  return collect_matches(each_query_match, node, source, query, scopes);
}

bool may_hold_pattern_kinds(TSNode node, std::string_view source) {
  // Only string nodes can be ruled out. Every other kind, and a string whose text cannot be taken,
  // may hold a pattern node: 'abc' gives false while f'{g()}' gives true.
  if (ts_node_symbol(node) != python_grammar().string) return true;
  std::optional<std::string_view> text = node_text(node, source);
  return !text || text->find('{') != std::string_view::npos;
}

std::optional<CaptureSet> first_query_match(TSNode node, std::string_view source,
                                            const Query& query, const ScopeTable& scopes) {
  return first_query_match_at(node, source, query, scopes, nullptr);
}

std::optional<CallCallee> call_callee(TSNode node, std::string_view source,
                                      const ScopeTable& scopes) {
  if (ts_node_symbol(node) != python_grammar().call) return std::nullopt;
  TSNode callee = ts_node_child_by_field_id(node, python_grammar().function);
  if (ts_node_is_null(callee)) return std::nullopt;
  std::optional<std::string_view> text = node_text(callee, source);
  if (!text) return std::nullopt;
  // resolve_dotted_name gets the call node itself as the place to resolve the name from.
  return CallCallee{*text, resolve_dotted_name(scopes, node, *text)};
}

std::optional<CaptureSet> first_query_match(TSNode node, std::string_view source,
                                            const Query& query, const ScopeTable& scopes,
                                            const std::optional<CallCallee>& callee) {
  return first_query_match_at(node, source, query, scopes, &callee);
}

bool each_node_pattern_match(TSNode node, std::string_view source, const NodePattern& pattern,
                             const ScopeTable& scopes, const CaptureSet& incoming,
                             CaptureSink sink) {
  const PythonGrammar& grammar = python_grammar();
  // The kind test comes first and costs one compare: this runs at every node of every file.
  // pattern_node_kinds states the same tests.
  TSSymbol symbol = ts_node_symbol(node);
  switch (pattern.kind) {
    case PatternKind::Call: {
      if (symbol != grammar.call) return true;
      std::optional<CallCallee> callee = call_callee(node, source, scopes);
      // A call with no callee, or with callee text that cannot be taken, matches nothing.
      if (!callee) return true;
      return each_resolution_match(callee->resolution, pattern.value, callee->text, incoming,
                                   sink);
    }
    case PatternKind::Class:
      if (symbol != grammar.class_definition) return true;
      return each_field_text_match(node, grammar.name, source, pattern.value, incoming, sink);
    case PatternKind::Function:
      if (symbol != grammar.function_definition) return true;
      return each_field_text_match(node, grammar.name, source, pattern.value, incoming, sink);
    case PatternKind::Import:
      if (symbol != grammar.import_statement && symbol != grammar.import_from_statement) {
        return true;
      }
      return each_import_name_match(node, source, pattern.value, incoming, sink);
    case PatternKind::Argument:
      // Argument patterns yield no set here; they are evaluated only in relationships.
      return true;
  }
  return true;
}

NodeKinds pattern_node_kinds(PatternKind kind) {
  const PythonGrammar& grammar = python_grammar();
  switch (kind) {
    case PatternKind::Call:
      // The unused slot stays zero and count tells contains how many slots to compare, so the
      // padding never matches.
      return {{grammar.call, 0}, 1};
    case PatternKind::Class:
      return {{grammar.class_definition, 0}, 1};
    case PatternKind::Function:
      return {{grammar.function_definition, 0}, 1};
    case PatternKind::Import:
      return {{grammar.import_statement, grammar.import_from_statement}, 2};
    case PatternKind::Argument:
      // With a count of zero, contains is false for every symbol, so a walk offers argument
      // patterns no node.
      return {};
  }
  return {};
}

std::optional<CaptureSet> match_node_text(TSNode node, std::string_view source,
                                          const ValuePredicate& value, const CaptureSet& incoming) {
  std::optional<std::string_view> text = node_text(node, source);
  // Text that cannot be taken gives no set rather than a failure.
  if (!text) return std::nullopt;
  return match_value(value, *text, incoming);
}

}  // namespace vorkel
