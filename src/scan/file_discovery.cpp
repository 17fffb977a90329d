#include "scan/file_discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "base/os/file_system.h"
#include "base/os/os_error.h"
#include "base/path_components.h"
#include "base/text.h"

namespace vorkel {

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

Error read_error(const std::string& path, int error_number) {
  return fail("could not read " + lossy_utf8(path) + ": " + os_error_text(error_number));
}

// The names in one directory, read whole so that no descriptor stays open while the
// walk goes deeper.
Result<std::vector<std::string>> list_directory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return read_error(path, errno);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      int error = errno;
      ::closedir(dir);
      if (error != 0) return fail("could not read directory entry: " + os_error_text(error));
      return names;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// A directory being listed: its path, its names and the next one to visit.
struct Frame {
  std::string path;
  DirectoryId id;
  std::vector<std::string> names;
  size_t next = 0;
};

// look_up's answer for an entry that is no longer there.
constexpr int kGone = -1;

// What `path` is, links followed: 0 with `info` filled, kGone, or the error number. An entry
// that went between its directory's listing and this look-up (another run's temporary file,
// renamed away) is gone, as if the directory had been listed a moment later; one that came
// back meanwhile is looked at again. A dangling link is still there, and stays an error, as
// does a root that is not there.
int look_up(const std::string& path, bool is_root, struct stat& info) {
  for (int attempt = 0;; ++attempt) {
    if (::stat(path.c_str(), &info) == 0) return 0;
    int error = errno;
    struct stat entry;
    if (is_root || error != ENOENT || attempt == 3) return error;
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? kGone : error;
    if (S_ISLNK(entry.st_mode)) return error;
  }
}

class Walker {
 public:
  Walker(std::string base, const FileSelector& selector, std::vector<std::string>& files)
      : base_(std::move(base)), selector_(selector), files_(files) {}

  Status walk(const std::string& root) {
    Status status = visit(root, /*is_root=*/true);
    while (status.ok() && !stack_.empty()) {
      Frame& top = stack_.back();
      if (top.next == top.names.size()) {
        active_.erase(top.id);
        stack_.pop_back();
        continue;
      }
      std::string path = join_path(top.path, top.names[top.next++]);
      status = visit(path, /*is_root=*/false);
    }
    return status;
  }

 private:
  std::string relative_path(const std::string& path) const {
    std::optional<std::string> relative = strip_path_prefix(path, base_);
    return relative ? std::move(*relative) : path;
  }

  Status visit(const std::string& path, bool is_root) {
    struct stat info;
    if (int error = look_up(path, is_root, info); error != 0)
      return error == kGone ? Status() : read_error(path, error);
    if (S_ISREG(info.st_mode)) {
      if (file_extension(path) == "py" && is_selected(selector_, relative_path(path)))
        files_.push_back(path);
      return {};
    }
    // Anything but a file or a directory (a socket, a pipe) cannot be listed.
    if (!S_ISDIR(info.st_mode)) return read_error(path, ENOTDIR);

    // The root's own name is never matched against the excludes.
    if (!is_root && is_excluded(selector_, normalize_path_text(relative_path(path)) + "/"))
      return {};
    DirectoryId id{info.st_dev, info.st_ino};
    // A link back to a directory that is being walked would never end: skip it.
    if (active_.count(id) != 0) return {};

    Result<std::vector<std::string>> names = list_directory(path);
    if (!names.ok()) return std::move(names).take_error();
    active_.insert(id);
    stack_.push_back(Frame{path, id, std::move(*names)});
    return {};
  }

  std::string base_;
  const FileSelector& selector_;
  std::vector<std::string>& files_;
  std::vector<Frame> stack_;
  std::set<DirectoryId> active_;
};

}  // namespace

Result<std::vector<std::string>> discover_files(const std::string& root, const FileSelector& selector) {
  std::vector<std::string> files;
  Walker walker(root_directory(root), selector, files);
  Status status = walker.walk(root);
  if (!status.ok()) return std::move(status).take_error();
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return path_components_less(a, b); });
  return files;
}

}  // namespace vorkel
