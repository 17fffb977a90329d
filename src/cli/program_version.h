#pragma once

#include <string_view>

namespace vorkel {

// The program's version: printed by `--version` and named as the tool's version in the
// SARIF document, so both always agree.
inline constexpr std::string_view kProgramVersion = "0.3.0";

}  // namespace vorkel
