#include "query/required_text.h"

#include <utility>

#include "base/debug_text.h"

namespace vorkel {
namespace {

using Kind = TextRequirement::Kind;

TextRequirement always() { return {}; }
TextRequirement never() { return {Kind::Never, {}, {}}; }

TextRequirement text(std::string_view needed) {
  // Every source holds the empty text.
  if (needed.empty()) return always();
  return {Kind::Text, needed, {}};
}

// `kind` (AllOf or AnyOf) of the operands, folded: an operand that decides the whole
// (Never under AllOf, Always under AnyOf) stands for it, one that adds nothing goes, and an
// operand of the same kind gives its own operands.
TextRequirement combine(Kind kind, std::vector<TextRequirement> operands) {
  const Kind decides = kind == Kind::AllOf ? Kind::Never : Kind::Always;
  const Kind neutral = kind == Kind::AllOf ? Kind::Always : Kind::Never;
  TextRequirement combined{kind, {}, {}};
  for (TextRequirement& operand : operands) {
    if (operand.kind == decides) return operand;
    if (operand.kind == neutral) continue;
    if (operand.kind == kind) {
      for (TextRequirement& inner : operand.operands) combined.operands.push_back(std::move(inner));
    } else {
      combined.operands.push_back(std::move(operand));
    }
  }
  if (combined.operands.empty()) return {neutral, {}, {}};
  if (combined.operands.size() == 1) return std::move(combined.operands.front());
  return combined;
}

bool value_names_text(const ValuePredicate& value) {
  switch (value.kind) {
    case ValuePredicate::Kind::Exact:
    case ValuePredicate::Kind::Contains:
    case ValuePredicate::Kind::StartsWith:
    case ValuePredicate::Kind::EndsWith:
      return true;
    case ValuePredicate::Kind::Any:
    case ValuePredicate::Kind::Regex:
    case ValuePredicate::Kind::Numeric:
    case ValuePredicate::Kind::Capture:
      return false;
  }
  return false;
}

// A value tested on a text of the file: the tested text equals the value, holds it, or is
// a string literal whose inner text equals it; either way the file holds the value.
TextRequirement file_text_requirement(const ValuePredicate& value) {
  return value_names_text(value) ? text(value.text) : always();
}

// A value tested on a callee as written or as resolved. A resolved name is the target of an
// import (a dotted name of the file, or the module text, a full stop and a name of the
// file) followed by the rest of the callee from its first full stop, so every join in it
// stands next to a full stop: each run of the value without a full stop lies in one text of
// the file.
TextRequirement callee_requirement(const ValuePredicate& value) {
  if (!value_names_text(value)) return always();
  std::vector<TextRequirement> parts;
  std::string_view rest = value.text;
  for (;;) {
    size_t dot = rest.find('.');
    parts.push_back(text(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return combine(Kind::AllOf, std::move(parts));
}

// A pattern tested at nodes of the file, as the anchor, in a relationship or as a chain
// step.
TextRequirement node_pattern_requirement(const NodePattern& pattern) {
  switch (pattern.kind) {
    case PatternKind::Call:
      return callee_requirement(pattern.value);
    case PatternKind::Class:
    case PatternKind::Function:
    case PatternKind::Import:
      return file_text_requirement(pattern.value);
    case PatternKind::Argument:
      // Matches only inside a relationship, where it tests argument texts.
      return never();
  }
  return always();
}

// What the condition needs to yield any set. NOT holds exactly where its operand fails, so
// it needs nothing.
TextRequirement condition_requirement(const Condition& condition) {
  switch (condition.kind) {
    case Condition::Kind::Relationship:
      if (condition.pattern.kind == PatternKind::Argument) {
        return file_text_requirement(condition.pattern.value);
      }
      return node_pattern_requirement(condition.pattern);
    case Condition::Kind::Path: {
      std::vector<TextRequirement> steps;
      for (const NodePattern& step : condition.path)
        steps.push_back(node_pattern_requirement(step));
      return combine(Kind::AllOf, std::move(steps));
    }
    case Condition::Kind::And:
    case Condition::Kind::Or: {
      // A run of one operator is taken whole, so a long chain costs neither stack nor
      // repeated folding.
      std::vector<TextRequirement> operands;
      for (const Condition* operand : chain_operands(condition))
        operands.push_back(condition_requirement(*operand));
      return combine(condition.kind == Condition::Kind::And ? Kind::AllOf : Kind::AnyOf,
                     std::move(operands));
    }
    case Condition::Kind::Not:
      return always();
  }
  return always();
}

}  // namespace

TextRequirement query_requirement(const Query& query) {
  std::vector<TextRequirement> parts;
  parts.push_back(node_pattern_requirement(query.anchor));
  if (query.condition) parts.push_back(condition_requirement(*query.condition));
  return combine(Kind::AllOf, std::move(parts));
}

std::optional<std::string_view> matched_node_text(const NodePattern& pattern, bool names_resolved) {
  if (pattern.kind == PatternKind::Argument) return std::nullopt;
  if (pattern.kind == PatternKind::Call && names_resolved) return std::nullopt;
  if (!value_names_text(pattern.value) || pattern.value.text.empty()) return std::nullopt;
  return pattern.value.text;
}

void append_required_texts(const TextRequirement& requirement,
                           std::vector<std::string_view>& texts) {
  if (requirement.kind == Kind::Text) texts.push_back(requirement.text);
  for (const TextRequirement& operand : requirement.operands) append_required_texts(operand, texts);
}

std::string to_string(const TextRequirement& requirement) {
  switch (requirement.kind) {
    case Kind::Always:
      return "always";
    case Kind::Never:
      return "never";
    case Kind::Text:
      return quoted_debug(requirement.text);
    case Kind::AllOf:
    case Kind::AnyOf:
      break;
  }
  std::string out = requirement.kind == Kind::AllOf ? "all(" : "any(";
  for (size_t i = 0; i < requirement.operands.size(); ++i) {
    if (i > 0) out += ", ";
    out += to_string(requirement.operands[i]);
  }
  return out + ")";
}

}  // namespace vorkel
