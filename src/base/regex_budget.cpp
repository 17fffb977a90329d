#include "base/regex_budget.h"

#include <algorithm>
#include <vector>

#include "base/regex_tokens.h"

namespace vorkel {
namespace {

// RE2 keeps at most this many children in one node; a longer concatenation or alternation
// gets a level of nodes in between.
constexpr uint64_t kMaxChildren = 65535;

// The nodes RE2 puts above `children` concatenated or alternated ones.
uint64_t joining_nodes(uint64_t children) {
  if (children <= 1) return 0;
  if (children <= kMaxChildren) return 1;
  return 1 + (children + kMaxChildren - 1) / kMaxChildren;
}

// How an alternative begins: its first item, as far as RE2's factoring of alternatives can
// tell two apart.
struct Lead {
  bool empty = true;     // nothing: RE2 factors nothing out of an empty alternative
  bool literal = false;  // a character compared case-sensitively, not repeated
  char32_t code_point = 0;
  std::string_view text;  // the item's text; empty for a group, whose contents may vary
  uint8_t flags = 0;
};

enum class Likeness : uint8_t { Different, Same, Unknown };

Likeness compare(const Lead& a, const Lead& b) {
  if (a.empty || b.empty) return Likeness::Different;
  if (a.literal && b.literal)
    return a.code_point == b.code_point ? Likeness::Same : Likeness::Different;
  if (!a.text.empty() && a.text == b.text && a.flags == b.flags) return Likeness::Same;
  return Likeness::Unknown;
}

// RE2 factors each run of neighbouring alternatives that begin alike: the common start goes
// in front of a new alternation of the rest. That adds a concatenation, the start and the new
// alternation (with its joining nodes); all else it does to a run removes nodes. An
// alternative of several nodes loses at least two nodes to it, so nested factoring pays for
// itself; only the outermost runs add. A run of alternatives known to begin alike is one
// run; where likeness is unknown, every pair of neighbours may be a run of its own.
constexpr uint64_t kFactoringNodes = 3;

// One group being read. Literal characters count one node each, though RE2 joins runs of
// them into one: a bound needs no more.
struct Frame {
  bool capture = false;
  uint8_t flags = 0;
  // The alternatives read so far.
  uint64_t nodes = 0;
  uint64_t alternatives = 0;
  Lead previous_lead;
  uint64_t same_run = 0;  // neighbouring alternatives so far known to begin alike
  // The alternative being read.
  uint64_t branch_nodes = 0;
  uint64_t items = 0;
  uint64_t last_item = 0;
  Lead lead;

  void add_item(uint64_t item_nodes, const Lead& item_lead) {
    branch_nodes += item_nodes;
    ++items;
    last_item = item_nodes;
    if (items == 1) lead = item_lead;
  }

  void finish_alternative() {
    // An empty alternative is one empty-match node.
    nodes += branch_nodes + (items == 0 ? 1 : joining_nodes(items));
    Likeness likeness = alternatives > 0 ? compare(previous_lead, lead) : Likeness::Different;
    if (likeness == Likeness::Same) {
      ++same_run;
      if (same_run == 2) {
        nodes += kFactoringNodes + 1;
      } else if ((same_run - 1) % kMaxChildren == 0) {
        ++nodes;
      }
    } else {
      same_run = 1;
      if (likeness == Likeness::Unknown) nodes += kFactoringNodes;
    }
    previous_lead = lead;
    ++alternatives;
    branch_nodes = items = last_item = 0;
    lead = Lead{};
  }

  uint64_t close() {
    finish_alternative();
    return nodes + joining_nodes(alternatives) + (capture ? 1 : 0);
  }
};

}  // namespace

RegexTreeBound bound_regex_tree(std::string_view pattern) {
  RegexTreeBound bound;
  std::vector<Frame> frames(1);
  RegexTokenReader reader(pattern);
  RegexToken token;
  auto close_group = [&] {
    uint64_t group = frames.back().close();
    frames.pop_back();
    Lead lead;
    lead.empty = false;
    frames.back().add_item(group, lead);
  };
  while (reader.next(token)) {
    Frame& frame = frames.back();
    switch (token.kind) {
      case RegexToken::Kind::Literal:
      case RegexToken::Kind::Class:
      case RegexToken::Kind::AnyByte:
      case RegexToken::Kind::Assertion: {
        Lead lead;
        lead.empty = false;
        lead.literal = token.kind == RegexToken::Kind::Literal && (frame.flags & kFoldCase) == 0;
        lead.code_point = token.code_point;
        lead.text = token.text;
        lead.flags = frame.flags;
        frame.add_item(1, lead);
        break;
      }
      case RegexToken::Kind::Repeat:
        if (frame.items == 0) break;  // RE2 refuses it
        ++frame.branch_nodes;
        ++frame.last_item;
        if (frame.items == 1 && !frame.lead.text.empty()) {
          // The alternative now begins with the repetition.
          const char* begin = frame.lead.text.data();
          frame.lead.text = std::string_view(begin, token.text.data() + token.text.size() - begin);
          frame.lead.literal = false;
        }
        if (token.min >= 2 || token.max >= 2)
          bound.counted_repeat = std::max(bound.counted_repeat, frame.last_item);
        break;
      case RegexToken::Kind::Bar:
        frame.finish_alternative();
        break;
      case RegexToken::Kind::Flags:
        frame.flags = apply_flags(frame.flags, token);
        break;
      case RegexToken::Kind::Open: {
        Frame inner;
        inner.capture = token.capture;
        inner.flags = apply_flags(frame.flags, token);
        frames.push_back(inner);
        break;
      }
      case RegexToken::Kind::Close:
        if (frames.size() > 1) close_group();  // else RE2 refuses it
        break;
    }
  }
  while (frames.size() > 1) close_group();
  bound.nodes = frames.back().close();
  return bound;
}

}  // namespace vorkel
