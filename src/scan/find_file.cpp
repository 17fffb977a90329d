/*
 * Does one file's part of a find run: reads the source through the run's parser state and cache,
 * then takes the findings from the result cache when it has them for this file key, hash and
 * results key, or else matches the text. Either way every finding ends up carrying the path as
 * listed.
 */
#include "scan/find_file.h"

#include <optional>
#include <utility>

#include "findings/match_file.h"
#include "scan/run_steps.h"

namespace vorkel {

Result<FindFileResult> find_in_file(const FindContext& context, Result<PythonParser>& parser,
                                    const std::string& path) {
  // read_run_source also returns the file key and content hash that the cache lookup below uses.
  Result<RunSource> source = read_run_source(parser, context.cache, path);
  if (!source.ok()) return std::move(source).take_error();

  FindFileResult result;
  result.path = path;
  result.hash = std::move(source->hash);
  result.file_key = std::move(source->file_key);
  std::optional<std::vector<Finding>> cached;
  // Both a cache and a results key are needed for a lookup; when either is missing, the file is
  // always matched.
  if (context.cache && context.results_key)
    cached = lookup_results(*context.cache, result.file_key, result.hash, *context.results_key);
  if (cached) {
    result.findings = std::move(*cached);
    // A cache file written by hand or by another version may hold another order.
    sort_findings(result.findings);
  } else {
    // match_file gives them in finding order already.
    Result<std::vector<Finding>> matched =
        match_file(*parser, path, source->text, *context.query, *context.info);
    if (!matched.ok()) return std::move(matched).take_error();
    result.findings = std::move(matched).value();
  }
  // Cached findings go through here too, so each finding carries this file's listed path however
  // it was obtained.
  set_listed_path(result.findings, path);
  return result;
}

}  // namespace vorkel
