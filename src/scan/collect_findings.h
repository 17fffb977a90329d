#pragma once

// The tree walk that turns matching nodes of one parsed file into findings.

#include <tree_sitter/api.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/string_map.h"
#include "scan/finding.h"

namespace vorkel {

// The match result of the query at one node: one capture set per way it matches, empty when
// it does not match. The runs bind the query evaluator with the file's source and scope
// table; the walk takes only the first set.
using NodeMatcher = std::function<std::vector<StringMap>(TSNode node)>;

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
                        const NodeMatcher& match, const RuleInfo& info,
                        const std::vector<std::string_view>& lines,
                        std::vector<Finding>& findings);

}  // namespace vorkel
