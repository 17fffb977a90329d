/*
 * Works on slash-separated components: a private cursor yields them one at a time, and
 * path_components and path_components_less build on it. file_name and file_extension read the
 * component list, and strip_path_prefix matches whole components, while join_path and parent_path
 * work on the text itself.
 */
#include "base/path_components.h"

#include <algorithm>

namespace vorkel {

namespace {

// Steps through the components of a path without allocating.
class ComponentCursor {
 public:
  explicit ComponentCursor(std::string_view path) : path_(path) {}

  bool next(std::string_view& part) {
    // The root "/" is yielded once as its own component, and scanning goes on from index 1.
    if (pos_ == 0 && !path_.empty() && path_[0] == '/') {
      pos_ = 1;
      part = path_.substr(0, 1);
      return true;
    }
    while (pos_ < path_.size()) {
      size_t start = pos_;
      size_t end = path_.find('/', start);
      if (end == std::string_view::npos) end = path_.size();
      // At the end of the path pos_ lands one past its size, which ends the loop.
      pos_ = end + 1;
      std::string_view segment = path_.substr(start, end - start);
      // A leading "." keeps a relative path relative; elsewhere it adds nothing.
      if (segment.empty() || (segment == "." && start != 0)) continue;
      part = segment;
      return true;
    }
    return false;
  }

 private:
  std::string_view path_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  ComponentCursor cursor(path);
  std::string_view part;
  while (cursor.next(part)) parts.push_back(part);
  return parts;
}

std::string join_path(std::string_view base, std::string_view name) {
  if (base.empty() || (!name.empty() && name[0] == '/')) return std::string(name);
  std::string joined(base);
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string parent_path(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::string_view trimmed = path.substr(0, end);
  if (trimmed == "/") return "/";
  size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  size_t stop = slash;
  while (stop > 1 && trimmed[stop - 1] == '/') --stop;
  if (stop == 1 && trimmed[0] == '/') return "/";
  return std::string(trimmed.substr(0, stop));
}

std::string_view file_name(std::string_view path) {
  std::vector<std::string_view> parts = path_components(path);
  if (parts.empty()) return {};
  std::string_view last = parts.back();
  // "/", "." and ".." name no file, so "a/.." gives an empty name.
  if (last == "/" || last == "." || last == "..") return {};
  return last;
}

std::optional<std::string_view> file_extension(std::string_view path) {
  std::string_view name = file_name(path);
  size_t dot = name.rfind('.');
  // A dot at 0 is a leading dot, as in ".py", so there is no extension; "a." gives an empty one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string> strip_path_prefix(std::string_view path, std::string_view base) {
  std::vector<std::string_view> parts = path_components(path);
  std::vector<std::string_view> prefix = path_components(base);
  if (prefix.size() > parts.size() || !std::equal(prefix.begin(), prefix.end(), parts.begin()))
    return std::nullopt;
  std::string rest;
  for (size_t i = prefix.size(); i < parts.size(); ++i) {
    // With an empty base, "/a" is rebuilt as "/a" rather than "//a", since no slash follows the
    // "/" component.
    if (!rest.empty() && rest.back() != '/') rest += '/';
    rest += parts[i];
  }
  return rest;
}

bool path_components_less(std::string_view a, std::string_view b) {
  ComponentCursor left(a), right(b);
  std::string_view x, y;
  for (;;) {
    bool has_left = left.next(x);
    bool has_right = right.next(y);
    // A path is less only when it runs out first, so paths with equal components are less neither
    // way, and "a" comes before "a/b".
    if (!has_left || !has_right) return !has_left && has_right;
    if (x != y) return x < y;
  }
}

}  // namespace vorkel
