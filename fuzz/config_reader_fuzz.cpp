// The configuration reader: any text read as a rule file and as a pyproject.toml must come
// back as a configuration or as one message, the display text of a TOML error, which ends
// with a line feed.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "rules/config_reader.h"

namespace {

void check_message(const std::string& message) {
  if (message.empty() || message.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = vorkel::fuzz::as_text(data, size);
  vorkel::Result<vorkel::RuleFile> rule_file = vorkel::rule_file_from_str(text);
  if (!rule_file.ok()) check_message(rule_file.error());
  vorkel::Result<vorkel::PyProject> project = vorkel::pyproject_from_str(text);
  if (!project.ok()) check_message(project.error());
  return 0;
}
