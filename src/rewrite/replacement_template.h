#pragma once

// Replacement templates: the text that rewrites one matched node, with `$name`, `${name}` and
// `$$` references filled from the match's captures or else from the variables.

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/string_map.h"

namespace vorkel {

// Expands `template_text` in one pass. A name is looked up in `captures` first, then in
// `variables`; the text found is inserted as it stands, never expanded again. The first faulty
// reference gives one of "replacement template ends with `$`", "unterminated replacement
// variable", "invalid replacement variable `${name}`" or
// "replacement variable `${name}` is not defined" (each showing a single `$`).
Result<std::string> expand_replacement(std::string_view template_text, const StringMap& variables,
                                       const StringMap& captures);

}  // namespace vorkel
