#pragma once

#include "base/string_map.h"
#include "query/query.h"
#include "rules/rule_config.h"

namespace vorkel {

// One rule prepared for a run: its query parsed with the merged variables (the
// configuration's, overlaid by the rule's own). Borrows its Rule: the RuleFile must outlive
// it. Only read once made, so a run shares the list with all its workers.
struct CompiledRule {
  const Rule* rule = nullptr;
  Query query;
  StringMap variables;
};

}  // namespace vorkel
