// The baseline that `vorkel find` is measured against: list the Python files under a
// directory exactly as `find` does (same walk, same default excludes), read each one and
// parse it as `find` does (new_python_parser, parse_source), on N threads. No query, no cache, no report.
//
//   vorkel_parse_only [--num-workers N] [--syntax-errors] DIR
//
// With --syntax-errors it prints, one per line and relative to DIR, the files that would
// stop a `find` run: those with a syntax error and those that are not UTF-8 text; the
// reason for each goes to standard error.

#include <atomic>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/os/file_io.h"
#include "base/path_components.h"
#include "base/text.h"
#include "query/syntax/python_parser.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"

namespace {

struct Options {
  std::string root;
  unsigned workers = 1;
  bool list_rejected = false;
};

int usage() {
  std::fputs("usage: vorkel_parse_only [--num-workers N] [--syntax-errors] DIR\n", stderr);
  return 2;
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--syntax-errors") {
      options.list_rejected = true;
    } else if (arg == "--num-workers" && i + 1 < argc) {
      std::string_view value = argv[++i];
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.workers);
      if (error != std::errc() || end != value.data() + value.size() || options.workers == 0) return false;
    } else if (options.root.empty() && !arg.empty() && arg[0] != '-') {
      options.root = arg;
    } else {
      return false;
    }
  }
  return !options.root.empty();
}

// Each thread owns one parser for all the files it takes. Files are handed out one at a
// time from a shared index so that no thread idles while another holds a run of large
// files: the baseline should be the best a simple parallel parse can do. `problems` gets
// the message of each file that fails, in its own slot.
void parse_files(const std::vector<std::string>& files, std::vector<std::string>& problems,
                 std::vector<size_t>& sizes, std::atomic<size_t>& next) {
  vorkel::Result<vorkel::PythonParser> parser = vorkel::new_python_parser();
  for (size_t i = next++; i < files.size(); i = next++) {
    if (!parser.ok()) {
      problems[i] = parser.error();
      continue;
    }
    vorkel::Result<std::string> text = vorkel::read_text_file(files[i]);
    if (!text.ok()) {
      problems[i] = "could not read " + vorkel::lossy_utf8(files[i]) + ": " + text.error();
      continue;
    }
    sizes[i] = text->size();
    vorkel::Result<vorkel::SyntaxTree> tree = vorkel::parse_source(*parser, files[i], *text);
    if (!tree.ok()) problems[i] = tree.error();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) return usage();

  vorkel::Result<vorkel::FileSelector> selector = vorkel::build_file_selector(options.root, {{}}, {}, false);
  if (!selector.ok()) {
    std::fprintf(stderr, "error: %s\n", selector.error().c_str());
    return 1;
  }
  vorkel::Result<std::vector<std::string>> files = vorkel::discover_files(options.root, *selector);
  if (!files.ok()) {
    std::fprintf(stderr, "error: %s\n", files.error().c_str());
    return 1;
  }

  std::vector<std::string> problems(files->size());
  std::vector<size_t> sizes(files->size(), 0);
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < options.workers; ++t) {
    threads.emplace_back(parse_files, std::cref(*files), std::ref(problems), std::ref(sizes), std::ref(next));
  }
  for (std::thread& thread : threads) thread.join();

  size_t bytes = 0, rejected = 0;
  for (size_t i = 0; i < files->size(); ++i) {
    bytes += sizes[i];
    if (problems[i].empty()) continue;
    ++rejected;
    if (options.list_rejected) {
      std::optional<std::string> relative = vorkel::strip_path_prefix((*files)[i], options.root);
      std::printf("%s\n", relative ? relative->c_str() : (*files)[i].c_str());
      std::fprintf(stderr, "%s\n", problems[i].c_str());
    }
  }
  if (!options.list_rejected) {
    std::printf("%zu files, %zu bytes parsed on %u thread(s); %zu rejected\n", files->size(), bytes,
                options.workers, rejected);
  }
  return 0;
}
