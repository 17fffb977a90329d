#pragma once

// Questions about paths that the file system answers, for paths held as raw bytes.

#include <string>

namespace vorkel {

// Whether `path` names a regular file, a symbolic link to one followed; a directory, a
// dangling link or a failing look-up is not one.
bool is_regular_file(const std::string& path);

// What the directory of a bare file name is called: the empty path, which joins to the bare
// name again, or "." for calls that refuse the empty path.
enum class CurrentDirectory { Empty, Dot };

// The directory a search root stands for: the directory holding it when it is a regular
// file, else the root itself as given.
std::string root_directory(const std::string& root,
                           CurrentDirectory current = CurrentDirectory::Empty);

// The absolute path of `path` with every symbolic link, "." and ".." resolved, written to
// `resolved`. Returns 0 or the error number.
int real_path(const std::string& path, std::string& resolved);

}  // namespace vorkel
