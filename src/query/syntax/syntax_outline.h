#pragma once

// A syntax tree written out whole, for comparing two parses of one text.

#include <tree_sitter/api.h>

#include <string>

namespace vorkel {

// The tree below and at `root` as one S-expression: each node as `(KIND START-END
// CHILDREN...)` with its byte offsets, anonymous kinds in double quotes and `MISSING` before
// the kind of a node the parser inserted; ERROR nodes come as kind ERROR. Two trees have the
// same outline when their nodes have the same kinds, ranges and error and missing nodes.
std::string syntax_outline(TSNode root);

}  // namespace vorkel
