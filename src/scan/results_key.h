#pragma once

// The results keys that name one request inside the result cache. Every option that can
// change a request's findings enters its key, so a changed request never reuses stale
// findings; texts, lists and maps enter through their debug renderings.

#include <string>
#include <string_view>

#include "scan/scan_options.h"

namespace vorkel {

// "resolver-v1|{identity}|root={root}|include={}|required={}|exclude={}": the identity
// unchanged, the root as given (lossy UTF-8, so `src` and `./src` differ), the patterns
// rendered.
std::string find_results_key(std::string_view identity, std::string_view root,
                             const ScanOptions& options);

}  // namespace vorkel
