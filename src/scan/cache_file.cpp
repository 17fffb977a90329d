#include "scan/cache_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/text.h"

namespace vorkel {

Result<std::string> read_cache_file(const std::string& cache_file) {
  return read_regular_text_file(cache_file, kMaxCacheFileBytes);
}

Status write_cache_file(const std::string& cache_file, std::string_view text) {
  std::string temporary = cache_file + ".tmp";
  // A stale temporary file, or a link planted there, goes first, so that the one written is
  // new and this process's own.
  Status written = ::unlink(temporary.c_str()) == 0 || errno == ENOENT
                       ? write_file_bytes(temporary, text, WriteMode::CreateNew)
                       : Status(fail(os_error_text(errno)));
  if (!written.ok())
    return fail("could not write " + lossy_utf8(temporary) + ": " + written.error());
  if (std::rename(temporary.c_str(), cache_file.c_str()) != 0)
    return fail("could not replace " + lossy_utf8(cache_file) + ": " + os_error_text(errno));
  return {};
}

}  // namespace vorkel
