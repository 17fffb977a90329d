#pragma once

// Compact one-line renderings of the query model, for tests and diagnostics:
//   Call(Exact("a")) AND Or(Relationship(Call(Any), Child), Path[Class(Capture("c"))])

#include <string>

#include "query/query.h"

namespace vorkel {

std::string describe(const ValuePredicate& value);
// The anchor, then " AND " and the condition when there is one.
std::string describe(const Query& query);

}  // namespace vorkel
