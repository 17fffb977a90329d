#include "scan/result_cache.h"

#include <algorithm>
#include <utility>

#include "base/os/file_system.h"
#include "base/path_components.h"
#include "base/text.h"
#include "scan/cache_file.h"
#include "scan/cache_reader.h"
#include "scan/cache_writer.h"

namespace vorkel {
namespace {

constexpr std::string_view kCacheFileName = ".vorkel-cache.json";

// Answered from the lists' heads alone: the prune asks it of every file for every key.
bool holds_unconfirmed_list(const CachedFile& file, uint32_t key) {
  return std::any_of(file.results.begin(), file.results.end(), [&](const CachedResults& list) {
    return list.key == key && !list.confirmed;
  });
}

// Puts every key that occurs more than once in `keys` into `repeated`; sorts `keys`.
void add_repeated_keys(std::vector<std::string>& keys,
                       std::set<std::string, std::less<>>& repeated) {
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i] == keys[i - 1]) repeated.emplace(keys[i]);
  }
}

}  // namespace

ResultCache load_cache(const std::string& path) {
  ResultCache cache;
  // A bare file name leaves the empty directory, which puts the cache in the current one.
  cache.root = root_directory(path);
  cache.cache_file = join_path(cache.root, kCacheFileName);
  Result<std::string> text = read_cache_file(cache.cache_file);
  if (text.ok()) {
    Result<CacheData> data = decode_cache_data(*text);
    if (data.ok() && data->version == kCacheVersion) cache.data = std::move(*data);
  }
  return cache;
}

std::string cache_file_key(const ResultCache& cache, std::string_view file) {
  std::optional<std::string> relative = strip_path_prefix(file, cache.root);
  return normalize_path_text(relative ? std::string_view(*relative) : file);
}

void mark_shared_keys(ResultCache& cache, const std::vector<std::string>& files) {
  // The listed files' paths differ, and so do their parts below the root: two keys can only
  // meet where a key is not that part as it is, with a backslash made a slash or bytes that
  // are not UTF-8 replaced. Most trees have no such path, and then no key is made here.
  bool any_rewritten = std::any_of(files.begin(), files.end(), [](const std::string& file) {
    return file.find('\\') != std::string::npos || !is_valid_utf8(file);
  });
  if (!any_rewritten) return;
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const std::string& file : files) keys.push_back(cache_file_key(cache, file));
  add_repeated_keys(keys, cache.shared_keys);
}

std::optional<std::vector<Finding>> lookup_results(const ResultCache& cache,
                                                   std::string_view file_key,
                                                   std::string_view hash,
                                                   std::string_view results_key) {
  if (cache.shared_keys.contains(file_key)) return std::nullopt;
  auto file = cache.data.files.find(file_key);
  if (file == cache.data.files.end() || file->second.hash != hash) return std::nullopt;
  std::optional<uint32_t> key = cache.data.texts.find(results_key);
  if (!key) return std::nullopt;
  std::optional<CachedListView> list = find_list(file->second, *key);
  if (!list) return std::nullopt;
  return expand_findings(cache.data.texts, *list);
}

void store_results(ResultCache& cache, const std::string& file_key, const std::string& hash,
                   const std::string& results_key, const std::vector<Finding>& findings) {
  if (cache.shared_keys.contains(file_key)) return;
  auto [file, added] = cache.data.files.try_emplace(file_key);
  if (added || file->second.hash != hash) file->second = CachedFile{hash, {}, {}, {}};
  put_findings(cache.data.texts, file->second, results_key, findings);
}

void confirm_results(ResultCache& cache, std::string_view file_key,
                     std::string_view results_key) {
  if (cache.shared_keys.contains(file_key)) return;
  auto file = cache.data.files.find(file_key);
  std::optional<uint32_t> key = cache.data.texts.find(results_key);
  if (file == cache.data.files.end() || !key) return;
  for (CachedResults& results : file->second.results) {
    if (results.key == *key) results.confirmed = true;
  }
}

void prune_cache(ResultCache& cache, std::string_view results_key) {
  std::optional<uint32_t> key = cache.data.texts.find(results_key);
  auto& files = cache.data.files;
  for (auto file = files.begin(); file != files.end();) {
    // Results under a shared key are never confirmed.
    if (key && holds_unconfirmed_list(file->second, *key)) remove_list(file->second, *key);
    file = file->second.results.empty() ? files.erase(file) : std::next(file);
  }
}

Status save_cache(const ResultCache& cache) {
  return write_cache_file(cache.cache_file, [&](CacheTextOutput& output) -> Status {
    Status written = write_cache_text(cache.data, output);
    if (!written.ok()) return fail("could not encode cache: " + written.error());
    return {};
  });
}

}  // namespace vorkel
