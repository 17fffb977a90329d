/*
 * Supplies the value that `Rule::severity` is initialised with.
 */
#include "rules/rule_config.h"

namespace vorkel {

std::string default_severity() { return "warning"; }

}  // namespace vorkel
