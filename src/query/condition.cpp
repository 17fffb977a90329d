#include "query/condition.h"

#include <optional>
#include <utility>

#include "query/match.h"
#include "query/syntax/python_grammar.h"
#include "query/syntax/syntax_walk.h"

namespace vorkel {
namespace {

// The value node of a `keyword_argument` whose name is `keyword`; nothing for any other
// argument.
std::optional<TSNode> find_keyword_argument(TSNode argument, std::string_view source,
                                            std::string_view keyword) {
  const PythonGrammar& grammar = python_grammar();
  if (ts_node_symbol(argument) != grammar.keyword_argument) return std::nullopt;
  TSNode name = ts_node_child_by_field_id(argument, grammar.name);
  if (ts_node_is_null(name)) return std::nullopt;
  std::optional<std::string_view> text = node_text(name, source);
  if (!text || *text != keyword) return std::nullopt;
  TSNode value = ts_node_child_by_field_id(argument, grammar.value);
  if (ts_node_is_null(value)) return std::nullopt;
  return value;
}

bool each_argument_match(TSNode node, std::string_view source, const NodePattern& pattern,
                         const CaptureSet& incoming, CaptureSink sink) {
  const PythonGrammar& grammar = python_grammar();
  TSNode arguments = ts_node_child_by_field_id(node, grammar.arguments);
  if (ts_node_is_null(arguments)) return true;
  // Every named child counts as an argument, comments between the arguments included; a
  // bare generator argument is the field itself, and its named children are taken.
  const ValuePredicate& value = pattern.value;
  switch (pattern.key.kind) {
    case ArgumentKey::Kind::AnyArgument:
      return for_each_named_child(arguments, [&](TSNode argument) {
        TSNode tested = argument;
        if (ts_node_symbol(argument) == grammar.keyword_argument) {
          tested = ts_node_child_by_field_id(argument, grammar.value);
          if (ts_node_is_null(tested)) return true;
        }
        return offer(match_node_text(tested, source, value, incoming), sink);
      });
    case ArgumentKey::Kind::Keyword:
      return for_each_named_child(arguments, [&](TSNode argument) {
        std::optional<TSNode> tested = find_keyword_argument(argument, source, pattern.key.keyword);
        return !tested || offer(match_node_text(*tested, source, value, incoming), sink);
      });
    case ArgumentKey::Kind::Index: {
      std::optional<TSNode> found;
      uint64_t preceding = 0;
      for_each_named_child(arguments, [&](TSNode argument) {
        if (ts_node_symbol(argument) == grammar.keyword_argument) return true;
        if (preceding++ < pattern.key.index) return true;
        found = argument;
        return false;
      });
      return !found || offer(match_node_text(*found, source, value, incoming), sink);
    }
  }
  return true;
}

// The pattern at every named node below the node, in pre-order.
bool each_descendant_match(TSNode node, std::string_view source, const NodePattern& pattern,
                           const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink) {
  NamedDescendants walk(node);
  while (std::optional<TSNode> next = walk.next()) {
    if (!each_node_pattern_match(*next, source, pattern, scopes, incoming, sink)) return false;
  }
  return true;
}

// Child: the named children in order. Descendant: each_descendant_match. Ancestor: parent
// first, up to the root. An Argument pattern ignores the relation and tests the call's
// arguments.
bool each_relationship_match(TSNode node, std::string_view source, RelationKind relation,
                             const NodePattern& pattern, const ScopeTable& scopes,
                             const CaptureSet& incoming, CaptureSink sink) {
  if (pattern.kind == PatternKind::Argument) {
    return each_argument_match(node, source, pattern, incoming, sink);
  }
  switch (relation) {
    case RelationKind::Child:
      return for_each_named_child(node, [&](TSNode child) {
        return each_node_pattern_match(child, source, pattern, scopes, incoming, sink);
      });
    case RelationKind::Descendant:
      return each_descendant_match(node, source, pattern, scopes, incoming, sink);
    case RelationKind::Ancestor:
      for (TSNode ancestor : ancestors_nearest_first(node)) {
        if (!each_node_pattern_match(ancestor, source, pattern, scopes, incoming, sink)) {
          return false;
        }
      }
      return true;
  }
  return true;
}

// Each complete chain below the node: the first pattern at any named node below it, the
// next at any named node below that, and so on; one set per chain, ordered by the pre-order
// position of its first node, then its second, and so on. No patterns: the incoming set.
bool each_path_match(TSNode node, std::string_view source, const std::vector<NodePattern>& patterns,
                     const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink) {
  if (patterns.empty()) return sink(CaptureSet(incoming));
  // One level per step of the chain being followed: the walk below the node where the
  // previous step matched (the anchor for the first), the captures so far, and the sets
  // of this step at the walk's current node not yet followed. A set is followed to the end
  // of the chain before the walk moves on, which gives the chains in pre-order of their
  // first node, then their second, and so on, without recursing per tree level.
  struct Level {
    NamedDescendants walk;
    CaptureSet captures;
    TSNode at{};
    MatchResult pending{};
    size_t next_pending = 0;
  };
  std::vector<Level> levels;
  levels.push_back(Level{NamedDescendants(node), incoming});
  while (!levels.empty()) {
    size_t step = levels.size() - 1;
    Level& level = levels.back();
    if (level.next_pending < level.pending.size()) {
      CaptureSet set = std::move(level.pending[level.next_pending++]);
      if (step + 1 == patterns.size()) {
        if (!sink(std::move(set))) return false;
      } else {
        TSNode at = level.at;
        levels.push_back(Level{NamedDescendants(at), std::move(set)});
      }
      continue;
    }
    std::optional<TSNode> next = level.walk.next();
    if (!next) {
      levels.pop_back();
      continue;
    }
    level.at = *next;
    level.pending.clear();
    level.next_pending = 0;
    each_node_pattern_match(*next, source, patterns[step], scopes, level.captures,
                            collect_into(level.pending));
  }
  return true;
}

// Each set of the first operand goes through the second, each of those through the third,
// and so on; the last operand streams into the sink. The sets of the operands before it are
// kept per level instead of on the stack.
bool each_and_match(TSNode node, std::string_view source,
                    const std::vector<const Condition*>& operands, const ScopeTable& scopes,
                    const CaptureSet& incoming, CaptureSink sink) {
  struct Level {
    MatchResult sets;
    size_t next = 0;
  };
  const size_t last = operands.size() - 1;
  std::vector<Level> levels(1);
  each_condition_match(node, source, *operands[0], scopes, incoming,
                       collect_into(levels[0].sets));
  while (!levels.empty()) {
    size_t operand = levels.size();
    Level& level = levels.back();
    if (level.next == level.sets.size()) {
      levels.pop_back();
      continue;
    }
    CaptureSet set = std::move(level.sets[level.next++]);
    if (operand == last) {
      if (!each_condition_match(node, source, *operands[operand], scopes, set, sink)) return false;
      continue;
    }
    Level deeper;
    each_condition_match(node, source, *operands[operand], scopes, set, collect_into(deeper.sets));
    levels.push_back(std::move(deeper));
  }
  return true;
}

}  // namespace

bool each_condition_match(TSNode node, std::string_view source, const Condition& condition,
                          const ScopeTable& scopes, const CaptureSet& incoming, CaptureSink sink) {
  switch (condition.kind) {
    case Condition::Kind::Relationship:
      return each_relationship_match(node, source, condition.relation, condition.pattern, scopes,
                                     incoming, sink);
    case Condition::Kind::Path:
      return each_path_match(node, source, condition.path, scopes, incoming, sink);
    case Condition::Kind::And:
      return each_and_match(node, source, chain_operands(condition), scopes, incoming, sink);
    case Condition::Kind::Or:
      for (const Condition* operand : chain_operands(condition)) {
        if (!each_condition_match(node, source, *operand, scopes, incoming, sink)) return false;
      }
      return true;
    case Condition::Kind::Not: {
      // NOT NOT ... x: only whether x holds matters, so stop at its first set; an even
      // number of NOTs holds when x does.
      bool negate = false;
      const Condition* operand = &condition;
      while (operand->kind == Condition::Kind::Not) {
        negate = !negate;
        operand = operand->left.get();
      }
      bool holds = false;
      each_condition_match(node, source, *operand, scopes, incoming, [&holds](CaptureSet&&) {
        holds = true;
        return false;
      });
      return holds == negate || sink(CaptureSet(incoming));
    }
  }
  return true;
}

}  // namespace vorkel
