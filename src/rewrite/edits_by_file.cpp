#include "rewrite/edits_by_file.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/path_components.h"
#include "base/text.h"

namespace vorkel {
namespace {

// One file as the rewrite meets it, under the first path that reaches it.
struct FileRewrite {
  const std::string* path = nullptr;
  std::vector<Edit> edits;
  const std::string* scanned_hash = nullptr;  // absent when no scan vouches for the text
  std::optional<std::string> refusal;          // why the file must not be written
};

const std::string* find_hash(const ScannedHashes& scanned, const std::string& path) {
  auto found = scanned.find(path);
  return found == scanned.end() ? nullptr : &found->second;
}

// Adds the edits found under a further path of the file. An edit the earlier paths already
// gave is the same change seen twice, so each one of theirs absorbs one identical edit here;
// what is left is new.
void merge_path(FileRewrite& file, const std::string& path, std::vector<Edit> edits,
                const ScannedHashes& scanned) {
  const std::string* hash = find_hash(scanned, path);
  if (!file.scanned_hash) {
    file.scanned_hash = hash;
  } else if (hash && *hash != *file.scanned_hash && !file.refusal) {
    file.refusal = lossy_utf8(*file.path) +
                   " has changed since it was scanned: it was scanned with another text as " +
                   lossy_utf8(path);
  }

  using Key = std::tuple<uint64_t, uint64_t, std::string_view>;
  std::map<Key, size_t> earlier;
  for (const Edit& edit : file.edits) ++earlier[Key{edit.start, edit.end, edit.replacement}];
  std::vector<Edit> added;
  for (Edit& edit : edits) {
    auto same = earlier.find(Key{edit.start, edit.end, edit.replacement});
    if (same != earlier.end() && same->second > 0) {
      --same->second;
      continue;
    }
    added.push_back(std::move(edit));
  }
  for (Edit& edit : added) file.edits.push_back(std::move(edit));
}

// The files of the rewrite in the order of their first paths. Taken before anything is
// written, since a rewrite by rename gives the file a new inode.
std::vector<FileRewrite> files_to_rewrite(EditsByFile& edits, const ScannedHashes& scanned) {
  std::vector<FileRewrite> files;
  std::map<std::pair<dev_t, ino_t>, size_t> by_identity;
  for (auto& [path, file_edits] : edits) {
    struct stat info;
    // A path that cannot be looked at stands alone; reading it gives the message.
    if (::stat(path.c_str(), &info) == 0) {
      auto [known, added] = by_identity.emplace(std::pair{info.st_dev, info.st_ino}, files.size());
      if (!added) {
        merge_path(files[known->second], path, std::move(file_edits), scanned);
        continue;
      }
    }
    files.push_back(FileRewrite{&path, std::move(file_edits), find_hash(scanned, path), {}});
  }
  return files;
}

}  // namespace

bool PathComponentOrder::operator()(const std::string& a, const std::string& b) const {
  return path_components_less(a, b);
}

Result<uint64_t> apply_edits_by_file(EditsByFile& edits, const ScannedHashes& scanned) {
  uint64_t applied = 0;
  for (FileRewrite& file : files_to_rewrite(edits, scanned)) {
    if (file.refusal) return fail(std::move(*file.refusal));
    Result<size_t> count = apply_file_edits(*file.path, file.edits, file.scanned_hash);
    if (!count.ok()) return std::move(count).take_error();
    applied += *count;
  }
  return applied;
}

}  // namespace vorkel
