#pragma once

// The result cache's file on disk, apart from what it holds. It sits in a scanned tree,
// where anything may have been put in its place or in its temporary file's, and other runs
// may save it at the same time, so it is read only when it is a regular file of sane size
// and written only through a temporary file that no one else writes meanwhile. Whatever
// reads or writes the cache's text goes through these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/os/file_io.h"
#include "base/result.h"

namespace vorkel {

// A cache file of this size or more (1 GiB) is never read: the cache of a very large tree
// stays far below it, and a file growing without end is stopped there.
inline constexpr uint64_t kMaxCacheFileBytes = uint64_t{1} << 30;

// The cache file's text. An error (for the caller to treat as an empty cache) when it is
// missing, unreadable or not UTF-8, when it is not a regular file (a FIFO, a device: never
// waited on), or when it holds kMaxCacheFileBytes or more.
Result<std::string> read_cache_file(const std::string& cache_file);

// Where the cache's text goes as it is made. The maker appends to `text` and calls `flush`
// from time to time; a flush that finds a large piece waiting writes it to the temporary
// file, which the first such write takes. So the whole text is never held at once, and a
// maker that fails before the first write leaves the disk as it was. Default-constructed, it
// writes nowhere and `text` keeps everything.
class CacheTextOutput {
 public:
  CacheTextOutput() = default;
  // A temporary file begun and not renamed is removed here, also when an exception (such as
  // std::bad_alloc) leaves the save.
  ~CacheTextOutput();
  CacheTextOutput(const CacheTextOutput&) = delete;
  CacheTextOutput& operator=(const CacheTextOutput&) = delete;

  std::string text;

  // False once a write has failed: the maker may stop, the rest goes nowhere.
  bool flush();

 private:
  friend Status write_cache_file(const std::string& cache_file,
                                 const std::function<Status(CacheTextOutput&)>& make_text);

  explicit CacheTextOutput(const std::string* temporary) : temporary_(temporary) {}
  bool write_out();

  const std::string* temporary_ = nullptr;
  std::optional<OutputFile> file_;  // the temporary file, once taken
  bool renamed_ = false;             // the temporary file has become the cache file
  std::optional<std::string> write_error_;  // the OS error text of a failed write
};

// Replaces the cache file with the text that `make_text` makes, by a rename from the
// temporary file, the cache file's name with ".tmp" appended. Several runs may save the
// same cache at once: each takes the temporary file in turn (OutputFile::open), writes it
// and syncs it, and renames it before the next may take it, so the cache file is always
// some run's whole text. No link planted at the temporary name, symbolic or hard, is written
// through. Fails with "could not write {}: {}" (the temporary file) or "could not replace
// {}: {}" (the cache file). When `make_text` fails, its error is returned as it is. On every
// failure the cache file is left alone and a temporary file this save began (a full disk, the
// file size limit) is removed; one that it could not take stays as it is. SIGINT, SIGTERM and
// SIGHUP are held back throughout (SignalsHeldBack), and end a wait for the temporary file's
// lock: an interruption ends the process only once the temporary file is renamed or removed.
Status write_cache_file(const std::string& cache_file,
                        const std::function<Status(CacheTextOutput&)>& make_text);

// The same with a text made beforehand.
Status write_cache_file(const std::string& cache_file, std::string_view text);

}  // namespace vorkel
