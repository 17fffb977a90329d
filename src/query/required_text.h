#pragma once

// What a source text must hold for a query to match anywhere in it, decided from the query
// alone, so that a file can be passed over without a scope table or a walk.
//
// Every text a pattern tests comes from the file: a node's name or text, or a callee
// resolved through the file's imports, which joins texts of the file at full stops (with
// `from os import path`, the callee path.join resolves to os.path.join). A value that the
// tested text must equal, or that must occur in it, therefore tells what the file holds: the
// whole value for a name or a node text; for a callee, each part of the value between full
// stops, since no part of a resolved name spans a join. A regex, a comparison, a capture or
// `*` tells nothing. The requirement is conservative: a file that lacks it has no match,
// one that has it may still have none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/query.h"

namespace vorkel {

struct TextRequirement {
  enum class Kind : uint8_t { Always, Never, Text, AllOf, AnyOf };

  Kind kind = Kind::Always;
  // Text: a text the source must contain. Borrowed from the query, so the requirement must
  // not outlive it.
  std::string_view text;
  // AllOf, AnyOf: two or more operands, each a Text or the other combination.
  std::vector<TextRequirement> operands;
};

// The anchor's requirement, together with the condition's where the condition has to hold
// for a match: both sides of AND, one side of OR, every step of a chain, nothing under NOT.
// An argument pattern as the anchor or as a chain step never matches: Never.
TextRequirement query_requirement(const Query& query);

// A text that a node's own source text holds wherever the pattern matches at that node, or
// nothing when none is known. The tested text (a name, the callee, an import's names) lies
// inside the node, and an exact or substring value lies inside the tested text. A call
// pattern knows it only when names are not resolved: a callee resolved through an import
// may equal the value while its own text does not.
std::optional<std::string_view> matched_node_text(const NodePattern& pattern, bool names_resolved);

// Whether the requirement holds when `contains(text)` tells whether the source holds a text.
template <typename Contains>
bool requirement_holds(const TextRequirement& requirement, Contains&& contains) {
  switch (requirement.kind) {
    case TextRequirement::Kind::Always:
      return true;
    case TextRequirement::Kind::Never:
      return false;
    case TextRequirement::Kind::Text:
      return contains(requirement.text);
    case TextRequirement::Kind::AllOf:
      for (const TextRequirement& operand : requirement.operands) {
        if (!requirement_holds(operand, contains)) return false;
      }
      return true;
    case TextRequirement::Kind::AnyOf:
      for (const TextRequirement& operand : requirement.operands) {
        if (requirement_holds(operand, contains)) return true;
      }
      return false;
  }
  return true;
}

// Appends every text the requirement names, in order, repeats included.
void append_required_texts(const TextRequirement& requirement,
                           std::vector<std::string_view>& texts);

// `always`, `never`, a quoted text, or `all(...)` / `any(...)` of the operands, for tests.
std::string to_string(const TextRequirement& requirement);

}  // namespace vorkel
