#pragma once

// Whole-file reads and writes that only tests need.

#include <string>
#include <string_view>

#include "base/os/file_io.h"
#include "base/result.h"

namespace vorkel {

// Reads a whole file as bytes; the error is the OS error text.
Result<std::string> read_file_bytes(const std::string& path);

// Writes `bytes` as the whole file, creating it (0666 less the umask) when it does not
// exist; the error is the OS error text.
Status write_file_bytes(const std::string& path, std::string_view bytes,
                        WriteMode mode = WriteMode::Truncate);

}  // namespace vorkel
