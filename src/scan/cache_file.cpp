#include "scan/cache_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/os/os_error.h"
#include "base/os/signals_held_back.h"
#include "base/text.h"

namespace vorkel {
namespace {

// Large enough that writing costs few system calls, small beside any cache worth streaming.
constexpr size_t kWritePieceBytes = size_t{1} << 18;

}  // namespace

Result<std::string> read_cache_file(const std::string& cache_file) {
  return read_regular_text_file(cache_file, kMaxCacheFileBytes);
}

CacheTextOutput::~CacheTextOutput() {
  // The name goes before the lock does (with the file, after this): once the lock is free,
  // the name may be another writer's.
  if (file_ && !renamed_) ::unlink(temporary_->c_str());
}

bool CacheTextOutput::flush() {
  if (!temporary_ || text.size() < kWritePieceBytes) return !write_error_;
  return write_out();
}

bool CacheTextOutput::write_out() {
  if (write_error_) {
    text.clear();
    return false;
  }
  if (!file_) {
    // Other runs over the same tree may be saving their caches at this moment: each takes
    // the temporary file in turn and keeps it until it has been renamed.
    Result<OutputFile> file = OutputFile::open(*temporary_);
    if (!file.ok()) {
      write_error_ = file.error();
      return false;
    }
    file_ = std::move(*file);
  }
  Status written = file_->write(text);
  text.clear();
  if (!written.ok()) write_error_ = written.error();
  return written.ok();
}

Status write_cache_file(const std::string& cache_file,
                        const std::function<Status(CacheTextOutput&)>& make_text) {
  std::string temporary = cache_file + ".tmp";
  // From before the temporary file may be made until it is renamed or removed.
  SignalsHeldBack held;
  // On every way out but success, this removes the temporary file it began.
  CacheTextOutput output(&temporary);
  // A piece ends after the record that fills it, so it may run somewhat longer.
  output.text.reserve(2 * kWritePieceBytes);
  Status made = make_text(output);
  if (!made.ok() && !output.write_error_) return made;
  if (output.write_out()) {
    Status synced = output.file_->sync();
    if (!synced.ok()) output.write_error_ = synced.error();
  }
  if (output.write_error_)
    return fail("could not write " + lossy_utf8(temporary) + ": " + *output.write_error_);
  // Renamed while the lock is held: a writer waiting for it then finds the name gone.
  if (std::rename(temporary.c_str(), cache_file.c_str()) != 0)
    return fail("could not replace " + lossy_utf8(cache_file) + ": " + os_error_text(errno));
  output.renamed_ = true;
  return {};
}

Status write_cache_file(const std::string& cache_file, std::string_view text) {
  return write_cache_file(cache_file, [&](CacheTextOutput& output) {
    output.text = text;
    return Status();
  });
}

}  // namespace vorkel
