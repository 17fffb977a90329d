/*
 * Formats an error number as its system description plus the number.
 */
#include "base/os/os_error.h"

#include "base/os/platform.h"

namespace vorkel {

std::string os_error_text(int error_number) {
  return error_description(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace vorkel
