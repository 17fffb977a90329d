/*
 * Compiles with RE2 with engine logging off, turning a failed parse into one message naming the
 * pattern and error.
 */
#include "query/regex.h"

#include <string>

namespace vorkel {

Result<Regex> compile_regex(std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  auto regex = std::make_shared<RE2>(pattern, options);
  if (!regex->ok()) return fail("regex parse error:\n    " + std::string(pattern) + "\nerror: " + regex->error());
  return Regex(std::move(regex));
}

}  // namespace vorkel
