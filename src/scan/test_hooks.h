#pragma once

// What the tests of scan/ reach below its public headers. Nothing outside the folder
// includes this but tests.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "query/query.h"
#include "query/syntax/python_parser.h"
#include "rules/compiled_rule.h"
#include "scan/result_cache.h"
#include "scan/rule_selectors.h"

namespace vorkel {

// What the find run's workers share, read-only, for the whole run.
struct FindContext {
  const ResultCache* cache = nullptr;       // absent when the run uses no cache
  const std::string* results_key = nullptr;  // absent without a cache identity
  const Query* query = nullptr;
  const RuleInfo* info = nullptr;
};

// One file's outcome in the find run when it succeeds.
struct FindFileResult {
  std::string path;      // as listed, raw bytes
  std::string file_key;  // the file's cache key; empty when no cache is loaded
  std::string hash;      // content hash of the text as read
  std::vector<Finding> findings;  // in finding order
};

// The file errors, a failed parser creation first among them, which no run can be led to.
Result<FindFileResult> find_in_file(const FindContext& context, Result<PythonParser>& parser,
                                    const std::string& path);

// What the check run's workers share, read-only, for the whole run. The three lists are
// indexed by the rule's position in the configuration.
struct CheckContext {
  // What a file's path is made relative to when the rules choose their files
  // (root_directory: PATH, or its directory part when PATH names an existing file).
  const std::string* base_directory = nullptr;
  const ResultCache* cache = nullptr;           // absent when the run uses no cache
  const RuleSelection* selection = nullptr;
  const std::vector<std::string>* results_keys = nullptr;
  const std::vector<CompiledRule>* rules = nullptr;
};

// One rule's findings in one file, in finding order.
struct RuleResults {
  std::vector<Finding> findings;
  size_t rule_index = 0;
  bool fresh = false;  // computed in this run, so to be stored; false when taken from the cache
};

// One file's outcome in the check run when it succeeds.
struct CheckFileResult {
  std::string path;      // as listed, raw bytes
  std::string file_key;  // the file's cache key; empty when no cache is loaded
  std::string hash;      // content hash of the text as read
  std::vector<RuleResults> results;  // one per rule the file chose, by ascending rule index
};

// That every file is parsed once, cache hits or not, counted on a parser the test sets up.
Result<CheckFileResult> check_file(const CheckContext& context, Result<PythonParser>& parser,
                                   const std::string& path);

// Git's status lines of every form, which a real repository cannot be made to print.
std::vector<std::string> porcelain_paths(std::string_view output, std::string_view repo_root,
                                         std::string_view search_dir);

// The failure to resolve the search directory, which git's own failure comes before.
Result<std::string> resolve_search_directory(const std::string& directory);

// Whole-component stripping for repository and search roots git is never run in.
std::optional<std::string> relative_changed_path(std::string_view repo_root,
                                                 std::string_view search_dir,
                                                 std::string_view path);

// A path undone from git's C-style quoting, and the length of its quoted form.
struct UnquotedPath {
  std::string path;
  size_t length = 0;
};
// Each escape and each malformed quoting, with the length that the status lines rely on.
std::optional<UnquotedPath> unquote_c_style(std::string_view text);

}  // namespace vorkel
