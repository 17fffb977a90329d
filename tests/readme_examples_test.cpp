// Every `$ vorkel ...` example of README.md, run as the README shows it: each indented block
// of commands in a fresh copy of docs/example, by a shell that finds the built `vorkel`
// first on its search path, with what the commands print compared line for line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/os/child_process.h"
#include "temp_dir.h"

namespace vorkel {
namespace {

// One indented block of the README: its commands as a shell script, and what they print.
struct Example {
  int line = 0;  // where the block starts in README.md
  std::string script;
  std::string expected;
};

// Blocks of lines indented by four blanks whose first line is a command ("$ "); a command
// ending in a backslash goes on over the next line.
std::vector<Example> readme_examples(std::istream& readme) {
  const std::string indent = "    ";
  std::vector<Example> examples;
  Example* open = nullptr;
  bool continued = false;
  int number = 0;
  for (std::string line; std::getline(readme, line);) {
    ++number;
    if (!line.starts_with(indent)) {
      open = nullptr;
      continue;
    }
    std::string text = line.substr(indent.size());
    if (!open && !text.starts_with("$ ")) continue;
    if (!open) open = &examples.emplace_back(Example{number, "", ""});
    if (continued || text.starts_with("$ ")) {
      open->script += continued ? text : text.substr(2);
      open->script += "\n";
      continued = text.ends_with("\\");
    } else {
      open->expected += text + "\n";
    }
  }
  return examples;
}

TEST(ReadmeExamples, EachExampleReproduces) {
  std::ifstream readme(VORKEL_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "no README.md";
  std::vector<Example> examples = readme_examples(readme);
  ASSERT_FALSE(examples.empty());
  const std::string bin = std::filesystem::path(VORKEL_BINARY).parent_path();
  for (const Example& example : examples) {
    SCOPED_TRACE("README.md line " + std::to_string(example.line));
    test_files::TempDir project;
    std::filesystem::copy(VORKEL_SOURCE_DIR "/docs/example", project.path(),
                          std::filesystem::copy_options::recursive);
    // One stream, so that an error line shows where the README shows it.
    const std::string script = "exec 2>&1\nPATH='" + bin + "':\"$PATH\"\n" + example.script;
    Result<ChildOutput> ran = run_child_process("sh", {"-c", script}, project.path());
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(ran->out, example.expected) << example.script;
  }
}

}  // namespace
}  // namespace vorkel
