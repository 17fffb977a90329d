#pragma once

// One file matched against one query (find, rule self-tests) or against several rules at
// once (check): parse, build the scope table, walk the tree, sort. A file whose text shows
// that no query can match is only parsed. Everything made here is dropped before
// returning, except the findings.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "query/query.h"
#include "query/syntax/python_parser.h"

namespace vorkel {

// One rule picked for one file: the query to run and what the findings say about the rule.
// Borrows its Query.
struct SelectedRule {
  const Query* query = nullptr;
  RuleInfo info;
};

// The file's findings in finding order, or the parse error of `source` (also when a
// "vorkel: ignore-file" line covers the rule), or the walk's UTF-8 error. `path` is raw
// bytes, shown lossily. The parser is the caller's and is reused across calls.
Result<std::vector<Finding>> match_file(PythonParser& parser, std::string_view path,
                                        std::string_view source, const Query& query,
                                        const RuleInfo& info);

// One list per rule, in the order of `rules`, each in finding order; one parse, one scope
// table and one walk serve all rules (the file is parsed also when `rules` is empty, so its
// syntax is still checked). A rule whose query cannot match by the texts it needs finds
// nothing without being run. The error is the one running the rules one after another would
// give: the parse error, or the walk's error of the first rule that fails; it drops every
// list.
Result<std::vector<std::vector<Finding>>> match_file_rules(PythonParser& parser,
                                                           std::string_view path,
                                                           std::string_view source,
                                                           const std::vector<SelectedRule>& rules);

}  // namespace vorkel
