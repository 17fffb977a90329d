/*
 * Stores, finds, replaces and removes per-key finding lists in a CachedFile, whose lists sit back
 * to back in shared findings and texts blocks walked by for_each_list. Each change builds a fresh
 * CachedFile sized by a first pass. It copies the kept lists and inserts the new one where its key
 * sorts by bytes, so `results` stays in key order with each key once. Equality goes through both
 * text tables, so caches that number their texts differently can still match.
 */
#include "scan/cache_data.h"

#include <utility>

namespace vorkel {
namespace {

// Appends at the end only. for_each_list finds each list's bounds from sizes alone, so callers
// must append lists in their final order.
void append_list(CachedFile& to, const CachedListView& list) {
  to.results.push_back(
      CachedResults{list.key, static_cast<uint32_t>(list.findings.size()), list.confirmed});
  to.findings.insert(to.findings.end(), list.findings.begin(), list.findings.end());
  to.texts.append(list.texts);
}

// A file being rebuilt gets blocks of its exact final size: the cache holds many files and
// keeps them for the whole run.
CachedFile empty_copy(CachedFile& file, size_t lists, size_t findings, size_t texts) {
  CachedFile rebuilt;
  // Only the hash moves out. `file` keeps its blocks, so views into them stay readable until the
  // caller assigns the result.
  rebuilt.hash = std::move(file.hash);
  rebuilt.results.reserve(lists);
  rebuilt.findings.reserve(findings);
  rebuilt.texts.reserve(texts);
  return rebuilt;
}

bool same_text(const TextTable& table_a, uint32_t a, const TextTable& table_b, uint32_t b) {
  // kNoText matches only kNoText; other numbers, from two different tables, are compared by their
  // texts.
  if (a == kNoText || b == kNoText) return a == b;
  return table_a[a] == table_b[b];
}

bool same_list(const TextTable& table_a, const CachedListView& a, const TextTable& table_b,
               const CachedListView& b) {
  // Equal joined texts together with equal per-finding sizes mean each finding's own text is
  // equal.
  if (table_a[a.key] != table_b[b.key] || a.findings.size() != b.findings.size() ||
      a.texts != b.texts)
    return false;
  for (size_t i = 0; i < a.findings.size(); ++i) {
    const CachedFinding& x = a.findings[i];
    const CachedFinding& y = b.findings[i];
    if (x.line != y.line || x.column != y.column || x.text_size != y.text_size ||
        !same_text(table_a, x.path, table_b, y.path) ||
        !same_text(table_a, x.rule_id, table_b, y.rule_id) ||
        !same_text(table_a, x.message, table_b, y.message) ||
        !same_text(table_a, x.severity, table_b, y.severity))
      return false;
  }
  return true;
}

std::vector<CachedListView> lists_of(const CachedFile& file) {
  std::vector<CachedListView> lists;
  for_each_list(file, [&](const CachedListView& list) { lists.push_back(list); });
  return lists;
}

}  // namespace

bool operator==(const CacheData& a, const CacheData& b) {
  if (a.version != b.version || a.files.size() != b.files.size()) return false;
  for (auto x = a.files.begin(), y = b.files.begin(); x != a.files.end(); ++x, ++y) {
    if (x->first != y->first || x->second.hash != y->second.hash) return false;
    std::vector<CachedListView> lists_a = lists_of(x->second);
    std::vector<CachedListView> lists_b = lists_of(y->second);
    if (lists_a.size() != lists_b.size()) return false;
    for (size_t i = 0; i < lists_a.size(); ++i) {
      if (!same_list(a.texts, lists_a[i], b.texts, lists_b[i])) return false;
    }
  }
  return true;
}

// Walks every list and keeps the match; with each key stored once there is at most one.
std::optional<CachedListView> find_list(const CachedFile& file, uint32_t key) {
  std::optional<CachedListView> found;
  for_each_list(file, [&](const CachedListView& list) {
    if (list.key == key) found = list;
  });
  return found;
}

std::vector<Finding> expand_findings(const TextTable& table, const CachedListView& list) {
  auto optional_text = [&](uint32_t id) {
    return id == kNoText ? std::nullopt : std::optional<std::string>(table[id]);
  };
  std::vector<Finding> findings;
  findings.reserve(list.findings.size());
  // A running offset into list.texts: findings of sizes 3 and 5 take bytes 0..3 and then 3..8.
  size_t text = 0;
  for (const CachedFinding& cached : list.findings) {
    Finding& finding = findings.emplace_back();
    finding.path = table[cached.path];
    finding.line = cached.line;
    finding.column = cached.column;
    finding.text = list.texts.substr(text, cached.text_size);
    finding.rule_id = optional_text(cached.rule_id);
    finding.message = optional_text(cached.message);
    finding.severity = optional_text(cached.severity);
    text += cached.text_size;
  }
  return findings;
}

void put_list(const TextTable& table, CachedFile& file, const CachedListView& list) {
  // Counts the new list plus each old list under another key, so a replaced list's space is not
  // reserved twice.
  size_t lists = 1;
  size_t findings = list.findings.size();
  size_t texts = list.texts.size();
  for_each_list(file, [&](const CachedListView& old) {
    if (old.key == list.key) return;
    lists += 1;
    findings += old.findings.size();
    texts += old.texts.size();
  });
  // Building a new object keeps `list` readable while copying, even when it views `file`'s own
  // blocks, until the move at the end.
  CachedFile rebuilt = empty_copy(file, lists, findings, texts);
  const std::string& key = table[list.key];
  bool placed = false;
  for_each_list(file, [&](const CachedListView& old) {
    // Goes before the first old key that sorts after it: old "b", "d" and new "c" give b, c, d. An
    // old list under the same key is dropped below, so it is replaced.
    if (!placed && key < table[old.key]) {
      append_list(rebuilt, list);
      placed = true;
    }
    if (old.key != list.key) append_list(rebuilt, old);
  });
  // No old key sorts after the new one, or the file had no lists, so it goes last.
  if (!placed) append_list(rebuilt, list);
  file = std::move(rebuilt);
}

void put_findings(TextTable& table, CachedFile& file, std::string_view key,
                  const std::vector<Finding>& findings) {
  auto optional_text = [&](const std::optional<std::string>& text) {
    return text ? table.add(*text) : kNoText;
  };
  std::vector<CachedFinding> cached;
  cached.reserve(findings.size());
  size_t text_size = 0;
  // Sums the texts first so the joined block is allocated once.
  for (const Finding& finding : findings) text_size += finding.text.size();
  std::string texts;
  texts.reserve(text_size);
  for (const Finding& finding : findings) {
    cached.push_back(CachedFinding{finding.line, finding.column,
                                   static_cast<uint32_t>(finding.text.size()),
                                   table.add(finding.path), optional_text(finding.rule_id),
                                   optional_text(finding.message),
                                   optional_text(finding.severity)});
    texts += finding.text;
  }
  // The view points at the locals `cached` and `texts`; put_list copies them into the file before
  // they go away.
  put_list(table, file, CachedListView{table.add(key), cached, texts, /*confirmed=*/true});
}

void remove_list(CachedFile& file, uint32_t key) {
  std::optional<CachedListView> removed = find_list(file, key);
  if (!removed) return;
  // Exact sizes: the removed list's counts come off the file's totals. An absent key returned
  // above with the file unchanged, so these subtractions cannot go below zero.
  CachedFile rebuilt = empty_copy(file, file.results.size() - 1,
                                  file.findings.size() - removed->findings.size(),
                                  file.texts.size() - removed->texts.size());
  for_each_list(file, [&](const CachedListView& list) {
    if (list.key != key) append_list(rebuilt, list);
  });
  file = std::move(rebuilt);
}

}  // namespace vorkel
