#pragma once

// The tree walk that turns matching nodes of one parsed file into findings.

#include <tree_sitter/api.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "base/string_map.h"
#include "findings/finding.h"
#include "query/match.h"

namespace vorkel {

// Whether the query matches at one node, and if so its first capture set: the walk records
// that set and nothing past it, so the matcher need not compute the others. The runs bind
// the query evaluator with the file's source and scope table.
//
// Called at every named node of every file, so it is a plain function pointer and context
// rather than an owning wrapper. It refers to the callable it was made from: pass it only as
// a function argument, never keep it past the callable's life.
class NodeMatcher {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, NodeMatcher> &&
             std::is_invocable_r_v<std::optional<StringMap>, F&, TSNode>)
  NodeMatcher(F&& f)  // NOLINT: implicit, so lambdas can be passed directly
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_(&invoke<std::remove_reference_t<F>>) {}

  std::optional<StringMap> operator()(TSNode node) const { return call_(target_, node); }

 private:
  template <typename F>
  static std::optional<StringMap> invoke(void* target, TSNode node) {
    return (*static_cast<F*>(target))(node);
  }

  void* target_;
  std::optional<StringMap> (*call_)(void*, TSNode);
};

// The first line of a node's text: cut after the first LF, drop that LF and a CR just before
// it. A CR that no LF follows stays.
std::string_view first_line(std::string_view text);

// Walks the named nodes under `node` (the node itself first) in pre-order, appending one
// finding per matching node that no "vorkel: ignore" comment covers for `info.id`. `lines`
// are the file's `source_lines`, consulted only when `info` has an id. `path` is raw bytes,
// shown lossily. Fails with "invalid UTF-8 in {}: {}" when a matching node's byte range cuts
// a character; the walk stops there. Keeps its place with a tree cursor, so deeply nested
// sources cannot exhaust the stack.
Status collect_findings(TSNode node, std::string_view path, std::string_view source,
                        NodeMatcher match, const RuleInfo& info,
                        const std::vector<std::string_view>& lines,
                        std::vector<Finding>& findings);

// One rule of a walk that serves several: its matcher, the node kinds at which the matcher
// can succeed (it is offered no other node), what its findings say about the rule, and the
// list they are appended to. The kinds are those of a pattern (pattern_node_kinds): when
// no rule takes any kind, the walk does not go below a node that cannot hold them.
struct WalkRule {
  NodeMatcher match;
  NodeKinds kinds;
  // Offered every node, whatever `kinds` holds.
  bool any_kind = false;
  const RuleInfo* info = nullptr;
  std::vector<Finding>* findings = nullptr;
  // A text that the source range of every node the matcher succeeds at holds; empty when
  // none is known. When every rule knows one, the walk passes over nodes holding none.
  std::string_view holds;
};

// collect_findings for several rules in one walk: each rule's list gets what a walk of its
// own would append. A rule stops at its failure; the walk returns the failure of the first
// rule in list order that fails, which is what walking the rules one after another would
// return, and stops as soon as no rule before it can fail any more. The lists are then
// incomplete.
Status collect_rules_findings(TSNode node, std::string_view path, std::string_view source,
                              std::span<const WalkRule> rules,
                              const std::vector<std::string_view>& lines);

}  // namespace vorkel
