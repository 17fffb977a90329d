#pragma once

#include <string>

namespace vorkel {

// "{description} (os error {number})", the form every operating-system failure takes
// inside a message.
std::string os_error_text(int error_number);

}  // namespace vorkel
