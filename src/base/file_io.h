#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vorkel {

// Reads a whole file as UTF-8 text. The error is the bare reason, for the caller to wrap
// as "could not read {}: {}": the OS error text, or "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::string& path);

// Reads a whole file as bytes; the error is the OS error text.
Result<std::string> read_file_bytes(const std::string& path);

// Writes `bytes` as the whole file, creating or truncating it; the error is the OS error
// text. With `follow_links` false a symbolic link in the file's place is refused (ELOOP)
// rather than written through, for files the system itself names inside scanned trees.
Status write_file_bytes(const std::string& path, std::string_view bytes, bool follow_links = true);

}  // namespace vorkel
