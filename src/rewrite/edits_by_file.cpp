#include "rewrite/edits_by_file.h"

#include "scan/path_components.h"

namespace vorkel {

bool PathComponentOrder::operator()(const std::string& a, const std::string& b) const {
  return path_components_less(a, b);
}

Result<uint64_t> apply_edits_by_file(EditsByFile& edits, const ScannedHashes& scanned) {
  uint64_t applied = 0;
  for (auto& [path, file_edits] : edits) {
    auto hash = scanned.find(path);
    Result<size_t> count =
        apply_file_edits(path, file_edits, hash == scanned.end() ? nullptr : &hash->second);
    if (!count.ok()) return std::move(count).take_error();
    applied += *count;
  }
  return applied;
}

}  // namespace vorkel
