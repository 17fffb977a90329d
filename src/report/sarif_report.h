#pragma once

// The SARIF 2.1.0 log of a run: one run, one tool driver with a descriptor per distinct
// rule, one result per finding in list order. `find` findings have no rule and share the
// pseudo-rule "vorkel/find". Every object is a `JsonValue`, so members come out in byte
// order of their keys whatever order they are added in.

#include <ostream>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"

namespace vorkel {

// Prints the pretty document and one line feed in a single write, or nothing and fails
// with "could not encode SARIF: {}". `version` is the program's, named as the tool's.
Status write_sarif_report(std::ostream& out, const std::vector<Finding>& findings,
                          std::string_view root, std::string_view version);

}  // namespace vorkel
