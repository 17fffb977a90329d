#pragma once

// The gate between reading a rule configuration and using it: at least one rule, variable
// names that are identifiers, non-blank unique rule ids, known severities and non-blank
// change labels. Tests run in a fixed order and the first failure is the result.

#include "base/result.h"
#include "rules/rule_config.h"

namespace vorkel {

Status validate_rule_config(const RuleFile& config);

}  // namespace vorkel
