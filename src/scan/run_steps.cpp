/*
 * Carries out the shared run steps that need no templates. A run's files come from a selector and
 * discovery, and the cache is loaded only for a whole run. Each file is read and hashed and keyed
 * against that cache, and its findings are tagged with the path it was listed under. The cache is
 * pruned and saved at the end.
 */
#include "scan/run_steps.h"

#include <iterator>
#include <utility>

#include "base/content_hash.h"
#include "base/os/file_io.h"
#include "base/text.h"
#include "scan/file_discovery.h"
#include "scan/file_selector.h"

namespace vorkel {

Result<std::vector<std::string>> list_run_files(
    const std::string& root, const std::vector<std::vector<std::string>>& include_groups,
    const std::vector<std::string>& exclude, bool changed) {
  Result<FileSelector> selector = build_file_selector(root, include_groups, exclude, changed);
  // A selector failure is the listing's error, and discovery is never started.
  if (!selector.ok()) return std::move(selector).take_error();
  return discover_files(root, *selector);
}

std::optional<ResultCache> load_run_cache(const std::string& root, const ScanOptions& options,
                                          const std::vector<std::string>& files) {
  // Any one of these turns the cache off, and with no cache there is nothing to prune or save
  // later.
  if (!options.use_cache || options.changed || options.max_matches) return std::nullopt;
  ResultCache cache = load_cache(root);
  // Shared keys are marked against the whole file list before any file is read.
  mark_shared_keys(cache, files);
  return cache;
}

Result<RunSource> read_run_source(const Result<PythonParser>& parser, const ResultCache* cache,
                                  const std::string& path) {
  // The parser error comes before any read, so every file of a run whose parser failed gets that
  // same error.
  if (!parser.ok()) return fail(parser.error());
  Result<std::string> text = read_text_file(path);
  if (!text.ok()) return fail("could not read " + lossy_utf8(path) + ": " + text.error());
  RunSource source;
  source.text = std::move(*text);
  source.hash = content_hash(source.text);
  // Without a cache, file_key stays empty.
  if (cache) source.file_key = cache_file_key(*cache, path);
  return source;
}

void set_listed_path(std::vector<Finding>& findings, const std::string& path) {
  for (Finding& finding : findings) {
    // A finding at b.py from a file listed as a.py gets listed_path a.py, while one already at
    // a.py is left unchanged.
    if (finding.path != path) finding.listed_path = path;
  }
}

void record_scanned_file(ScannedHashes* scanned, const std::string& path,
                         const std::vector<Finding>& findings, const std::string& hash) {
  if (scanned && !findings.empty()) scanned->emplace(path, hash);
}

void append_findings(std::vector<Finding>& to, std::vector<Finding>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void prune_and_save_cache(ResultCache& cache, std::span<const std::string> results_keys) {
  // Every key is pruned before the one save.
  for (const std::string& results_key : results_keys) prune_cache(cache, results_key);
  (void)save_cache(cache);
}

}  // namespace vorkel
