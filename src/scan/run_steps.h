#pragma once

// The steps that the find run and the check run take alike: listing the files, loading the
// cache, reading each file on the pool with one parser per run of files, gathering the
// findings and saving the cache.

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "findings/finding.h"
#include "findings/scanned_hashes.h"
#include "query/syntax/python_parser.h"
#include "scan/result_cache.h"
#include "scan/scan_options.h"
#include "scan/worker_pool.h"

namespace vorkel {

// build_file_selector, then discover_files with it: the run's file list.
Result<std::vector<std::string>> list_run_files(
    const std::string& root, const std::vector<std::vector<std::string>>& include_groups,
    const std::vector<std::string>& exclude, bool changed);

// The cache of a run: loaded only with `use_cache`, without `changed` and without
// `max_matches` (a partial or cut run must not store or prune anything), with the keys that
// several of the run's `files` share marked.
std::optional<ResultCache> load_run_cache(const std::string& root, const ScanOptions& options,
                                          const std::vector<std::string>& files);

// A file's text as read, its content hash, and its cache key (empty without a cache).
struct RunSource {
  std::string text;
  std::string hash;
  std::string file_key;
};

// The start of every file of a run: a failed parser creation is the file's error before
// anything is read; then the file is read ("could not read {}: {}") and hashed.
Result<RunSource> read_run_source(const Result<PythonParser>& parser, const ResultCache* cache,
                                  const std::string& path);

// `make()`, or the error "out of memory" when an allocation in it fails. An exception that
// leaves a worker thread ends the process, so the work done on the pool catches the one it
// can meet and makes it an error like any other: the first in file order ends the run.
template <typename Make>
auto out_of_memory_as_error(Make&& make) -> decltype(make()) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    // Short enough to need no allocation of its own.
    return fail("out of memory");
  }
}

// `per_file(parser, path)` over every file on the pool, one parser per run of consecutive
// files; the outcomes come back in file order.
template <typename PerFile>
auto parallel_parse_files(WorkerPool& pool, const std::vector<std::string>& files,
                          PerFile&& per_file) {
  return parallel_map(
      pool, files.size(), [] { return out_of_memory_as_error(new_python_parser); },
      [&](Result<PythonParser>& parser, size_t index) {
        return out_of_memory_as_error([&] { return per_file(parser, files[index]); });
      });
}

// Gives each of a file's findings the path the file was listed under, for a rewrite to open
// (`listed_path`, where it is not the finding's `path`).
void set_listed_path(std::vector<Finding>& findings, const std::string& path);

// For a rewrite: notes `hash` as the scanned text of the file listed as `path`. Nothing
// without a `scanned` map or without findings, since only files with findings can be
// rewritten.
void record_scanned_file(ScannedHashes* scanned, const std::string& path,
                         const std::vector<Finding>& findings, const std::string& hash);

// The merge that both runs end with, on the main thread: takes the per-file outcomes in file
// order, and the first error ends it with that error. `merge_file(result, total)` moves one
// file's findings to the end of the total; with `most`, reaching that many cuts the total
// there, and later outcomes are never looked at. Each outcome is dropped as soon as it is
// merged, so the outcomes and the total are not both held whole. `count(result)` gives a
// file's number of findings, for the total to be reserved whole, so that it is never copied
// while it grows.
template <typename FileResult, typename Count, typename MergeFile>
Result<std::vector<Finding>> merge_in_file_order(std::vector<Result<FileResult>> outcomes,
                                                 std::optional<uint64_t> most, Count count,
                                                 MergeFile merge_file) {
  uint64_t total_size = 0;
  for (const Result<FileResult>& outcome : outcomes) {
    if (!outcome.ok()) break;
    total_size += count(*outcome);
  }
  std::vector<Finding> total;
  total.reserve(static_cast<size_t>(most ? std::min(total_size, *most) : total_size));
  for (Result<FileResult>& outcome : outcomes) {
    if (!outcome.ok()) return std::move(outcome).take_error();
    merge_file(*outcome, total);
    outcome = FileResult();
    if (most && total.size() >= *most) {
      total.resize(*most);
      break;
    }
  }
  return total;
}

// Moves every finding of `from` to the end of `to`.
void append_findings(std::vector<Finding>& to, std::vector<Finding>& from);

// Prunes each results key's entries that the run did not confirm, then saves the cache. The
// findings stand whether or not the cache could be written, so a failed save is ignored.
void prune_and_save_cache(ResultCache& cache, std::span<const std::string> results_keys);

}  // namespace vorkel
