#pragma once

// The advisory locks (flock) that runs of the tool take on the files they replace, so that
// two runs never interleave on one file. Programs other than the tool take none.

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace vorkel {

// Takes an exclusive lock on `fd`, waiting through interruptions, for at most `patience`
// when given (forever otherwise). Returns 0, EWOULDBLOCK once the patience is spent, or the
// error number.
int lock_exclusive(int fd, std::optional<std::chrono::milliseconds> patience = std::nullopt);

// Whether a path still names the file that was opened: `named` is what the path names now,
// `opened` what the descriptor holds. A run that waited for a lock must check it, since the
// run before it may have renamed another file over the path meanwhile.
bool same_file(const struct stat& named, const struct stat& opened);

}  // namespace vorkel
