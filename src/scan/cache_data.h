#pragma once

// The result cache's contents as the runs hold them. The cache of a large tree holds tens of
// thousands of files, each under the same few results keys, with findings that all repeat
// one path and their rule's fields; so every such text is held once, in the cache's text
// table, and each file keeps its findings and their texts in one block.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.h"
#include "findings/finding.h"

namespace vorkel {

inline constexpr uint32_t kCacheVersion = 3;

// The number of an absent text.
inline constexpr uint32_t kNoText = UINT32_MAX;

// A finding as the cache keeps it: `text` is the next `text_size` bytes of its file's
// `texts`; path and rule fields are numbers in the cache's text table.
struct CachedFinding {
  uint64_t line = 0;
  uint64_t column = 0;
  uint32_t text_size = 0;
  uint32_t path = 0;
  uint32_t rule_id = kNoText;
  uint32_t message = kNoText;
  uint32_t severity = kNoText;
};

// One results key's list of findings in a file: the next `size` of the file's findings.
struct CachedResults {
  uint32_t key = 0;  // in the text table
  uint32_t size = 0;
  // Stored or found still good by the run that holds the cache, so its prune keeps the list.
  // Never saved: every loaded list starts unconfirmed.
  bool confirmed = false;
};

struct CachedFile {
  std::string hash;                     // content hash of the text the results hold for
  std::vector<CachedResults> results;   // in byte order of their keys, each key once
  std::vector<CachedFinding> findings;  // list after list
  std::string texts;                    // the findings' texts, one after another
};

struct CacheData {
  uint32_t version = kCacheVersion;
  std::map<std::string, CachedFile, std::less<>> files;  // by file key
  TextTable texts;  // the results keys, and the paths and rule fields of the findings
};

// Same version, files, hashes, keys and findings, whatever else the text tables hold.
bool operator==(const CacheData& a, const CacheData& b);

// One list of a file, seen in place.
struct CachedListView {
  uint32_t key = 0;
  std::span<const CachedFinding> findings;
  std::string_view texts;  // the texts of `findings`, one after another
  bool confirmed = false;
};

// Calls `visit` with each list of `file`, in order.
template <typename Visit>
void for_each_list(const CachedFile& file, Visit&& visit) {
  size_t finding = 0;
  size_t text = 0;
  for (const CachedResults& list : file.results) {
    std::span<const CachedFinding> findings(file.findings.data() + finding, list.size);
    size_t text_size = 0;
    for (const CachedFinding& f : findings) text_size += f.text_size;
    visit(CachedListView{list.key, findings, std::string_view(file.texts).substr(text, text_size),
                         list.confirmed});
    finding += list.size;
    text += text_size;
  }
}

std::optional<CachedListView> find_list(const CachedFile& file, uint32_t key);

// The list's findings as the runs use them (no byte range, no captures).
std::vector<Finding> expand_findings(const TextTable& table, const CachedListView& list);

// Puts `list` under its key, in key order, in place of any list there. `list` may view
// the file's own findings past its last list, where the cache reader gathers them.
void put_list(const TextTable& table, CachedFile& file, const CachedListView& list);
// Puts `findings` under `key`, confirmed, adding their repeated texts to the table.
void put_findings(TextTable& table, CachedFile& file, std::string_view key,
                  const std::vector<Finding>& findings);
void remove_list(CachedFile& file, uint32_t key);

}  // namespace vorkel
