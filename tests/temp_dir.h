#pragma once

// A fresh temporary directory for one test, removed with everything in it (links are
// removed, never followed) when the test ends.

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/os/file_io.h"
#include "base/os/os_error.h"

namespace vorkel::test_files {

// The whole file, byte for byte; the error is the OS error text.
inline Result<std::string> read_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string data;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n > 0) data.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  int error = n < 0 ? errno : 0;
  ::close(fd);
  if (error != 0) return fail(os_error_text(error));
  return data;
}

// The whole file, byte for byte. When it cannot be read, a marker with the reason instead,
// so that a comparison with the expected content fails showing why.
inline std::string contents(const std::string& path) {
  Result<std::string> data = read_bytes(path);
  return data.ok() ? *data : "<unreadable: " + data.error() + ">";
}

// Writes `bytes` as the whole file, as a plain write does: through a symbolic link, into
// what is there, created 0666 less the umask.
inline Status write_whole_file(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(os_error_text(error));
  return {};
}

class TempDir {
 public:
  TempDir() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorkel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    nftw(path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); },
         64, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` below the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file, creating its parent directories.
  void write(const std::string& relative, const std::string& content = "x = 1\n") const {
    make_parents(relative);
    std::ofstream out(*this / relative, std::ios::binary);
    out << content;
    if (!out) ADD_FAILURE() << "cannot write " << relative;
  }
  // The names directly inside the directory, sorted: shows stray files left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void mkdir(const std::string& relative) const {
    make_parents(relative + "/x");
  }
  void symlink(const std::string& target, const std::string& relative) const {
    make_parents(relative);
    if (::symlink(target.c_str(), (*this / relative).c_str()) != 0)
      ADD_FAILURE() << "cannot link " << relative;
  }

 private:
  void make_parents(const std::string& relative) const {
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1))
      ::mkdir((*this / relative.substr(0, slash)).c_str(), 0755);
  }

  std::string path_;
};

// Whether the file system takes a file of this name (some refuse names that are not UTF-8);
// leaves nothing behind.
inline bool can_create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(path.c_str());
  return true;
}

// Changes the working directory for one test and restores it afterwards.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& directory) {
    char* previous = getcwd(nullptr, 0);
    previous_ = previous ? previous : "/";
    free(previous);
    if (::chdir(directory.c_str()) != 0) ADD_FAILURE() << "cannot enter " << directory;
  }
  ~ScopedChdir() { (void)::chdir(previous_.c_str()); }

 private:
  std::string previous_;
};

}  // namespace vorkel::test_files
