// libFuzzer harness for the configuration reader; not part of the build or the test suite.
// Any text must come back as a configuration or as one message that ends with a line feed.
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I../src \
//     -DTOML_HEADER_ONLY=0 -DTOML_SHARED_LIB=1 config_reader_fuzz.cpp \
//     ../src/rules/{config_reader,toml_document,toml_error,rule_config}.cpp \
//     ../src/base/{debug_text,text}.cpp -ltomlplusplus -licuuc -o config_reader_fuzz
//   ./config_reader_fuzz -dict=toml.dict -max_len=4096 corpus config_reader_seeds

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/config_reader.h"

namespace {

void check_message(const std::string& message) {
  if (message.empty() || message.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorkel::Result<vorkel::RuleFile> rule_file = vorkel::rule_file_from_str(text);
  if (!rule_file.ok()) check_message(rule_file.error());
  vorkel::Result<vorkel::PyProject> project = vorkel::pyproject_from_str(text);
  if (!project.ok()) check_message(project.error());
  return 0;
}
