#pragma once

// The reports printed on standard output: text, JSON, JSON Lines and SARIF. The findings
// are written in the order given; the report never sorts, filters or merges them.

#include <ostream>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "report/output_format.h"

namespace vorkel {

// `root` is the command's PATH argument as given and `version` the program's version; only
// the SARIF document uses them. Text and JSON Lines write one line at a time and nothing at
// all for no findings; JSON writes the whole document, then one line feed. Fails with
// "could not encode JSON: {}" (SARIF: "could not encode SARIF: {}").
Status write_report(std::ostream& out, OutputFormat format, const std::vector<Finding>& findings,
                    std::string_view root, std::string_view version);

}  // namespace vorkel
