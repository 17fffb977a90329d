// The build patches the grammar's scanner so that a run of comment lines is read once, not
// once per line (cmake/python-scanner-comment-runs.patch). The patch must change no syntax
// tree: these tests parse the same texts with the unpatched scanner, built beside it under
// other names, and compare every tree whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_corpus_files.h"
#include "query/syntax/python_parser.h"
#include "query/syntax/test_hooks.h"
#include "syntax_outline.h"
#include "temp_dir.h"

extern "C" const TSLanguage* tree_sitter_python_unpatched(void);

namespace vorkel {
namespace {

class BothScanners {
 public:
  BothScanners()
      : patched_(new_python_parser().value()),
        unpatched_(new_parser_with_language(tree_sitter_python_unpatched()).value()) {}

  // Fails the test, showing the text and both trees, where they differ.
  void expect_same_tree(std::string_view source, std::string_view name) {
    std::string patched = outline(patched_, source);
    std::string unpatched = outline(unpatched_, source);
    EXPECT_EQ(patched, unpatched) << name << ":\n" << source;
  }

 private:
  static std::string outline(PythonParser& parser, std::string_view source) {
    SyntaxTree tree(ts_parser_parse_string(parser.get(), nullptr, source.data(), source.size()));
    return tree ? syntax_outline(tree.root()) : "no tree";
  }

  PythonParser patched_;
  PythonParser unpatched_;
};

std::string repeat(std::string_view line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

// Each way a run of comment lines can end the scan ahead: at code indented like the
// comments, deeper or shallower, at a string, at the end of the file, at a backslash that
// continues nothing, in a syntax error, inside brackets and strings.
TEST(PythonScannerPatchTest, CommentRunsEndingEveryWay) {
  const std::string run = repeat("# comment line\n", 40);
  const std::string indented = repeat("    # comment line\n", 40);
  const std::string deep = repeat("        # comment line\n", 40);
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"top level", "x = 1\n" + run + "y = 2\n"},
      {"function body", "def f():\n    x = 1\n" + indented + "    y = 2\n"},
      {"between methods", "class C:\n    def a(self):\n        x = 1\n" + deep + "    def b(self):\n        y = 2\n"},
      {"shallower than the code on both sides", "def f():\n        x = 1\n" + run + "        y = 2\n"},
      {"shallower, then a dedent", "def f():\n    x = 1\n" + run + "y = 2\n"},
      {"deeper than the code", "x = 1\n" + deep + "y = 2\n"},
      {"before the first line of a block", "if x:\n" + run + "    y = 2\n"},
      {"before an empty block", "if x:\n" + run + "y = 2\n"},
      {"before else", "if x:\n    y = 1\n" + run + "else:\n    y = 2\n"},
      {"before except", "try:\n    y = 1\n" + indented + "except E:\n    pass\n"},
      {"before a string", "def f():\n    x = 1\n" + run + "    'doc'\n"},
      {"at the end of the file", "def f():\n    x = 1\n" + indented},
      {"at the end, no newline", "def f():\n    x = 1\n" + indented + "    # last"},
      {"at a stray backslash", "def f():\n    x = 1\n" + indented + "\\x\n"},
      {"joined by backslashes", "def f():\n    x = 1\n" + repeat("    # c\n  \\\n", 20) + "    y = 2\n"},
      {"with blank lines, tabs and form feeds", "def f():\n\tx = 1\n" + repeat("\t# c\n\n \f  \n#\n", 20) + "\ty = 2\n"},
      {"with CRLF", "def f():\r\n    x = 1\r\n" + repeat("# c\r\n    # d\r\n", 20) + "    y = 2\r\n"},
      {"stepping down several levels", "class A:\n  class B:\n    def f():\n      x = 1\n" + repeat("      # a\n    # b\n  # c\n", 10) + "y = 2\n"},
      {"after a syntax error", "def f(:\n" + run + "    y = 2\n"},
      {"in an unclosed bracket", "x = (\n" + run + "y = 2\n"},
      {"inside brackets", "x = [\n" + indented + "    1,\n" + run + "]\n"},
      {"inside a string", "s = '''\n" + run + "'''\n" + run},
      {"inside an f-string", "s = f'''{x\n" + run + "}'''\n"},
      {"with NUL and invalid UTF-8", "def f():\n    x = 1\n" + repeat(std::string_view("# a\0b\n#\xff\xfe\n", 10), 10) + "    y = 2\n"},
  };
  BothScanners scanners;
  for (const auto& c : cases) scanners.expect_same_tree(c.source, c.name);
}

// Small random files made of the pieces scanners get wrong: comment lines at the indentation
// of the code, deeper and shallower, blank lines with tabs and form feeds, CRLF, backslash
// continuations, blocks opened and closed several levels at a time, brackets and strings
// holding comment-like lines, and syntax errors.
class GeneratedSource {
 public:
  explicit GeneratedSource(uint32_t seed) : random_(seed) {}

  std::string make() {
    std::string newline = pick({"\n", "\n", "\r\n"});
    std::vector<std::string> lines;
    int depth = 0;
    for (int statements = between(1, 40); statements > 0; --statements) {
      std::string indent = chance(0.8) ? std::string(4 * depth, ' ') : std::string(depth, '\t');
      double kind = unit_(random_);
      if (kind < 0.3) {
        std::string at = pick({indent, "", std::string(4 * (depth > 0 ? depth - 1 : 0), ' '), indent + "    ",
                               indent + "\t", std::string(between(0, 12), ' ')});
        for (int n = between(1, 8); n > 0; --n) {
          lines.push_back(at + "#" + pick({"", " c", " x = 1", " \"s\"", " \\", "#"}));
          if (chance(0.15)) lines.push_back(pick({"", "  ", "\t", "\f", "  \\"}));
        }
      } else if (kind < 0.4) {
        lines.push_back(pick({"", "   ", "\t", "\f", "\f   ", "  \f", "\\"}));
      } else if (kind < 0.55) {
        lines.push_back(indent + pick({"if x:", "def f():", "class C:", "for i in y:", "while 1:", "try:",
                                       "with a:", "else:", "except E:", "finally:"}));
        ++depth;
      } else if (kind < 0.65) {
        depth = between(0, depth);
      } else if (kind < 0.72) {
        lines.push_back(indent + pick({"x = (", "y = [", "z = {"}));
        for (int n = between(0, 3); n > 0; --n) lines.push_back(pick({"  # in brackets", "1,", "# c", "  \"s\",", ""}));
        lines.push_back(indent + pick({")", "]", "}", ""}));
      } else if (kind < 0.78) {
        lines.push_back(indent + pick({"s = \"\"\"", "s = '''", "s = f\"\"\"{x", "t = r\"\"\""}));
        for (int n = between(0, 3); n > 0; --n) lines.push_back(pick({"# not a comment", "  # indented", "", "text"}));
        lines.push_back(pick({"\"\"\"", "'''", "}\"\"\""}));
      } else if (kind < 0.83) {
        lines.push_back(indent + pick({"x = 1 + \\", "if a and \\", "y = \\"}));
        lines.push_back(pick({"  2", "    b:", "# c", ""}));
      } else if (kind < 0.9) {
        lines.push_back(indent + pick({"def (:", "x = = 1", ")", "if :", "return", "pass", "@", "else", "x = \"",
                                       "\\x", "lambda:", "f("}));
      } else {
        lines.push_back(indent + pick({"x = 1", "pass", "print(x)", "return y", "\"doc\"", "x = 1  # trailing",
                                       "f\"{a}\"", "y = f\"{b:#x}\""}));
      }
    }
    std::string source;
    for (size_t i = 0; i < lines.size(); ++i) source += (i ? newline : "") + lines[i];
    if (chance(0.5)) source += newline;
    return source;
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return unit_(random_) < p; }
  std::string pick(std::initializer_list<std::string> choices) {
    return *(choices.begin() + between(0, static_cast<int>(choices.size()) - 1));
  }

  std::mt19937 random_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
};

TEST(PythonScannerPatchTest, GeneratedFilesGiveTheSameTrees) {
  BothScanners scanners;
  for (uint32_t seed = 1; seed <= 4000; ++seed) {
    scanners.expect_same_tree(GeneratedSource(seed).make(), "seed " + std::to_string(seed));
    if (HasFailure()) return;
  }
}

TEST(PythonScannerPatchTest, BenchCorpusGivesTheSameTrees) {
  std::vector<std::filesystem::path> files = test_files::bench_corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: set VORKEL_BENCH_CORPUS or run bench/run";
  BothScanners scanners;
  for (const auto& path : files) {
    Result<std::string> source = test_files::read_bytes(path.string());
    if (!source.ok()) continue;
    scanners.expect_same_tree(*source, path.string());
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace vorkel
