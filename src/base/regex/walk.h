#pragma once

// The one walk over a pattern in RE2's syntax that the passes beside RE2 share (the bound on
// its parse-tree size and the rewrite for Unicode word boundaries). It reads the pattern once
// into nodes, its tokens in order, each with the flags in force there, and makes its nesting
// whole: every Open has its Close, as a `)` that closes no group is left out and the groups
// still open at the end are closed there; every repetition has something to repeat in its
// alternative (an atom or a group, maybe with (?flags) after it, as RE2 repeats what comes
// before those), as one that has nothing is left out. Like the tokens, it never fails: text
// that RE2 refuses still walks as some shape, since RE2 alone judges validity.
//
// The nodes are handed on as they are read rather than kept: a pattern may hold a million of
// them, and a pass needs no more than its state of each group open around the node.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regex/tokens.h"

namespace vorkel {

struct RegexNode {
  RegexToken token;
  // The flags in force at the token; those inside the group at an Open, those it sets at a
  // Flags.
  uint8_t flags = 0;
};

// Walks the pattern with one stack of states of the pass's own `Group` type: one for the
// whole pattern, which is returned, and one for each group open around the node.
// `pass.open(node, inner)` sets up the state of the group an Open begins,
// `pass.close(inner, outer)` folds a finished group into the one around it, and
// `pass.add(node, group)` takes every other node: an atom, (?flags), `|` or a repetition.
template <typename Pass>
typename Pass::Group walk_regex_groups(std::string_view pattern, Pass& pass) {
  // What the walk itself keeps of each open group, beside the pass's state of it.
  struct Nesting {
    uint8_t flags = 0;
    bool repeatable = false;  // the alternative being read has something to repeat
  };
  std::vector<typename Pass::Group> groups(1);
  std::vector<Nesting> nesting(1);
  auto close = [&] {
    pass.close(groups.back(), groups[groups.size() - 2]);
    groups.pop_back();
    nesting.pop_back();
    nesting.back().repeatable = true;
  };
  RegexTokenReader reader(pattern);
  RegexNode node;
  while (reader.next(node.token)) {
    Nesting& at = nesting.back();
    switch (node.token.kind) {
      case RegexToken::Kind::Open: {
        node.flags = apply_flags(at.flags, node.token);
        nesting.push_back({node.flags, false});
        typename Pass::Group inner;
        pass.open(node, inner);
        groups.push_back(std::move(inner));
        continue;
      }
      case RegexToken::Kind::Close:
        if (groups.size() > 1) close();  // else RE2 refuses it
        continue;
      case RegexToken::Kind::Flags:
        at.flags = apply_flags(at.flags, node.token);
        break;
      case RegexToken::Kind::Bar:
        at.repeatable = false;
        break;
      case RegexToken::Kind::Repeat:
        if (!at.repeatable) continue;  // RE2 refuses it
        break;
      case RegexToken::Kind::Literal:
      case RegexToken::Kind::Class:
      case RegexToken::Kind::Assertion:
        at.repeatable = true;
        break;
    }
    node.flags = at.flags;
    pass.add(node, groups.back());
  }
  while (groups.size() > 1) close();  // RE2 refuses these too
  return std::move(groups.front());
}

}  // namespace vorkel
