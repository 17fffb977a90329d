#include "base/regex/size_budget.h"

#include <algorithm>

#include "base/regex/tokens.h"
#include "base/regex/walk.h"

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
  // It may be a string of several literal characters, from which factoring can take a part
  // and leave the alternative no smaller.
  bool long_string = false;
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
// The exception is a common start taken from a longer string, which leaves the string one
// node: such nested factoring happens at most once fewer than there are alternatives in the
// run that begin with a long string, so each of them but the first pays for one.
constexpr uint64_t kFactoringNodes = 3;

// Whether RE2 keeps a literal character as one that joins its literal neighbours into one
// string node. Case folding makes a character with other cases a class, except an ASCII
// letter whose one other case is its ASCII pair; a character beyond ASCII is taken to have
// other cases, which can only count too many nodes.
bool joins_string(char32_t c, bool fold_case) {
  if (!fold_case) return true;
  if (c >= 0x80) return false;
  char32_t lower = c | 0x20;
  return lower != 'k' && lower != 's';  // K and S fold with the Kelvin and long s signs too
}

// One group being read. A run of literal characters in a concatenation is one node, as RE2
// joins them into a string, as long as their case folding is the same; the last one stands
// apart when a repetition follows, which applies to it alone.
struct Frame {
  bool capture = false;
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
  // The literal characters joined into the last item, and their case folding.
  uint64_t string_length = 0;
  bool string_folds = false;

  void add_item(uint64_t item_nodes, const Lead& item_lead) {
    branch_nodes += item_nodes;
    ++items;
    last_item = item_nodes;
    string_length = 0;
    if (items == 1) lead = item_lead;
  }

  // Joins a literal character to the string that ends the alternative, if there is one.
  bool extend_string(bool fold_case) {
    if (string_length == 0 || string_folds != fold_case) return false;
    ++string_length;
    if (items == 1) lead.long_string = true;
    return true;
  }

  // Before a repetition: the string's last character becomes an item of its own.
  void split_string() {
    if (string_length < 2) return;
    --string_length;
    if (items == 1) lead.long_string = string_length >= 2;
    ++branch_nodes;
    ++items;
    last_item = 1;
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
    if (likeness != Likeness::Different && lead.long_string) nodes += kFactoringNodes;
    previous_lead = lead;
    ++alternatives;
    branch_nodes = items = last_item = string_length = 0;
    lead = Lead{};
  }

  uint64_t close() {
    finish_alternative();
    return nodes + joining_nodes(alternatives) + (capture ? 1 : 0);
  }
};

// The walk over the pattern's groups, counting each group's nodes in its frame.
class Bound {
 public:
  using Group = Frame;

  void open(const RegexNode& node, Frame& inner) { inner.capture = node.token.capture; }

  void close(Frame& inner, Frame& outer) {
    Lead lead;
    lead.empty = false;
    // RE2 joins the literal characters of a group that captures nothing into the strings
    // around it.
    lead.long_string = !inner.capture;
    outer.add_item(inner.close(), lead);
  }

  void add(const RegexNode& node, Frame& frame) {
    const RegexToken& token = node.token;
    switch (token.kind) {
      case RegexToken::Kind::Literal:
      case RegexToken::Kind::Class:
      case RegexToken::Kind::Assertion: {
        bool literal = token.kind == RegexToken::Kind::Literal;
        bool fold_case = (node.flags & kFoldCase) != 0;
        bool joins = literal && joins_string(token.code_point, fold_case);
        if (joins && frame.extend_string(fold_case)) break;
        Lead lead;
        lead.empty = false;
        lead.literal = literal && !fold_case;
        lead.code_point = token.code_point;
        lead.text = token.text;
        lead.flags = node.flags;
        frame.add_item(1, lead);
        if (joins) {
          frame.string_length = 1;
          frame.string_folds = fold_case;
        }
        break;
      }
      case RegexToken::Kind::Repeat:
        frame.split_string();
        frame.string_length = 0;
        ++frame.branch_nodes;
        ++frame.last_item;
        if (frame.items == 1 && !frame.lead.text.empty()) {
          // The alternative now begins with the repetition.
          const char* begin = frame.lead.text.data();
          frame.lead.text = std::string_view(begin, token.text.data() + token.text.size() - begin);
          frame.lead.literal = false;
        }
        if (token.min >= 2 || token.max >= 2)
          counted_repeat = std::max(counted_repeat, frame.last_item);
        break;
      case RegexToken::Kind::Bar:
        frame.finish_alternative();
        break;
      case RegexToken::Kind::Flags:  // the nodes after it carry what it sets
      case RegexToken::Kind::Open:   // groups are the walk's to open and close
      case RegexToken::Kind::Close:
        break;
    }
  }

  uint64_t counted_repeat = 0;
};

}  // namespace

RegexTreeBound bound_regex_tree(std::string_view pattern) {
  Bound walk;
  Frame whole = walk_regex_groups(pattern, walk);
  RegexTreeBound bound;
  bound.nodes = whole.close();
  bound.counted_repeat = walk.counted_repeat;
  return bound;
}

}  // namespace vorkel
