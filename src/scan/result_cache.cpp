#include "scan/result_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/json_text.h"
#include "base/text.h"
#include "scan/cache_file.h"
#include "scan/finding_json.h"
#include "scan/path_components.h"

namespace vorkel {
namespace {

constexpr std::string_view kCacheDataFields[] = {"version", "files"};
constexpr std::string_view kCachedFileFields[] = {"hash", "results"};

Status read_cached_file(const JsonNode& node, CachedFile& out) {
  auto fields = record_fields(node, kCachedFileFields, "struct CachedFile");
  if (!fields.ok()) return std::move(fields).take_error();
  const JsonNode* hash = (*fields)[0];
  const JsonNode* results = (*fields)[1];
  if (!hash || !results) return fail("missing field in struct CachedFile");
  if (hash->kind != JsonNode::Kind::String) return fail("invalid type for `hash`");
  if (results->kind != JsonNode::Kind::Object) return fail("invalid type for `results`");
  out.hash = hash->text;
  for (const auto& [key, list] : results->members) {
    if (list.kind != JsonNode::Kind::Array) return fail("invalid type for results `" + key + "`");
    std::vector<Finding> findings;
    findings.reserve(list.items.size());
    for (const JsonNode& item : list.items) {
      Result<Finding> finding = finding_from_json(item);
      if (!finding.ok()) return std::move(finding).take_error();
      findings.push_back(std::move(*finding));
    }
    out.results.insert_or_assign(key, std::move(findings));
  }
  return {};
}

}  // namespace

Result<CacheData> decode_cache_data(std::string_view text) {
  Result<JsonNode> document = parse_json_strict(text);
  if (!document.ok()) return std::move(document).take_error();
  auto fields = record_fields(*document, kCacheDataFields, "struct CacheData");
  if (!fields.ok()) return std::move(fields).take_error();
  const JsonNode* version = (*fields)[0];
  const JsonNode* files = (*fields)[1];
  if (!version || !files) return fail("missing field in struct CacheData");
  if (version->kind != JsonNode::Kind::Unsigned ||
      version->number > std::numeric_limits<uint32_t>::max())
    return fail("invalid value for `version`");
  if (files->kind != JsonNode::Kind::Object) return fail("invalid type for `files`");
  CacheData data;
  data.version = static_cast<uint32_t>(version->number);
  for (const auto& [key, value] : files->members) {
    CachedFile file;
    Status status = read_cached_file(value, file);
    if (!status.ok()) return std::move(status).take_error();
    data.files.insert_or_assign(key, std::move(file));
  }
  return data;
}

Result<std::string> encode_cache_data(const CacheData& data) {
  // Keys come from ordered maps, so they are unique and already in byte order.
  JsonRecord files = record_object(data.files.size());
  for (const auto& [key, file] : data.files) {
    JsonRecord results = record_object(file.results.size());
    for (const auto& [results_key, findings] : file.results) {
      JsonRecord list = JsonRecord::array();
      list.get_ref<JsonRecord::array_t&>().reserve(findings.size());
      for (const Finding& finding : findings) list.push_back(finding_to_json(finding));
      append_member(results, results_key, std::move(list));
    }
    JsonRecord entry = record_object(2);
    append_member(entry, "hash", file.hash);
    append_member(entry, "results", std::move(results));
    append_member(files, key, std::move(entry));
  }
  JsonRecord document = record_object(2);
  append_member(document, "version", data.version);
  append_member(document, "files", std::move(files));
  return json_text(document, JsonLayout::Pretty);
}

ResultCache load_cache(const std::string& path) {
  ResultCache cache;
  struct stat info;
  bool is_file = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  // A bare file name leaves the empty directory, which puts the cache in the current one.
  cache.root = is_file ? parent_path(path) : path;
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
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i] == keys[i - 1]) cache.shared_keys.insert(keys[i]);
  }
}

std::optional<std::vector<Finding>> lookup_results(const ResultCache& cache,
                                                   std::string_view file_key,
                                                   std::string_view hash,
                                                   std::string_view results_key) {
  if (cache.shared_keys.contains(file_key)) return std::nullopt;
  auto file = cache.data.files.find(file_key);
  if (file == cache.data.files.end() || file->second.hash != hash) return std::nullopt;
  auto results = file->second.results.find(results_key);
  if (results == file->second.results.end()) return std::nullopt;
  return results->second;
}

void store_results(ResultCache& cache, const std::string& file_key, const std::string& hash,
                   const std::string& results_key, std::vector<Finding> findings) {
  if (cache.shared_keys.contains(file_key)) return;
  auto [file, added] = cache.data.files.try_emplace(file_key);
  if (added || file->second.hash != hash) {
    file->second.hash = hash;
    file->second.results.clear();
  }
  file->second.results.insert_or_assign(results_key, std::move(findings));
}

void prune_cache(ResultCache& cache, std::string_view results_key,
                 const std::set<std::string>& seen) {
  auto& files = cache.data.files;
  for (auto file = files.begin(); file != files.end();) {
    if (!seen.contains(file->first) || cache.shared_keys.contains(file->first)) {
      auto results = file->second.results.find(results_key);
      if (results != file->second.results.end()) file->second.results.erase(results);
    }
    file = file->second.results.empty() ? files.erase(file) : std::next(file);
  }
}

Status save_cache(const ResultCache& cache) {
  Result<std::string> text = encode_cache_data(cache.data);
  if (!text.ok()) return fail("could not encode cache: " + text.error());
  return write_cache_file(cache.cache_file, *text);
}

}  // namespace vorkel
