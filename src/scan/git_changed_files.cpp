#include "scan/git_changed_files.h"

#include "base/os/child_process.h"
#include "base/os/file_system.h"
#include "base/os/os_error.h"
#include "base/path_components.h"
#include "base/text.h"
#include "scan/test_hooks.h"

namespace vorkel {

namespace {

constexpr std::string_view kArrow = " -> ";

Result<std::string> run_git(const std::vector<std::string>& arguments, const std::string& directory) {
  Result<ChildOutput> output = run_child_process("git", arguments, directory);
  if (!output.ok()) return fail("could not run git: " + output.error());
  if (!output->success) return fail("`--changed` requires a Git working tree");
  return std::move(output->out);
}

// The path a status line names: its last side when it is a rename or copy. A quoted
// side is unquoted; the last side is quoted exactly when the text ends in a quote, and
// then it begins at the last quote that opens the text or follows the arrow.
std::optional<std::string> status_line_path(std::string_view text) {
  if (!text.empty() && text.back() == '"') {
    size_t start = text.size() - 1;
    while (start > 0) {
      --start;
      if (text[start] != '"') continue;
      bool opens = start == 0 || (start >= kArrow.size() &&
                                  text.substr(start - kArrow.size(), kArrow.size()) == kArrow);
      if (!opens) continue;
      std::optional<UnquotedPath> side = unquote_c_style(text.substr(start));
      if (side && side->length == text.size() - start) return std::move(side->path);
      return std::nullopt;
    }
    return std::nullopt;
  }
  size_t arrow = std::string_view::npos;
  for (size_t at = text.find(kArrow); at != std::string_view::npos;
       at = text.find(kArrow, at + kArrow.size()))
    arrow = at;
  if (arrow != std::string_view::npos) text = text.substr(arrow + kArrow.size());
  return std::string(text);
}

}  // namespace

// Undoes git's C-style quoting of one path: `text` starts with a double quote; the escapes
// are \" \\ \a \b \t \n \v \f \r and three octal digits. Returns the path and the length
// of the quoted form, or none when the text is not a complete quoted path.
std::optional<UnquotedPath> unquote_c_style(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::nullopt;
  std::string path;
  size_t i = 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') return UnquotedPath{std::move(path), i + 1};
    if (c != '\\') {
      path += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    char e = text[i + 1];
    i += 2;
    switch (e) {
      case '"': path += '"'; break;
      case '\\': path += '\\'; break;
      case 'a': path += '\a'; break;
      case 'b': path += '\b'; break;
      case 't': path += '\t'; break;
      case 'n': path += '\n'; break;
      case 'v': path += '\v'; break;
      case 'f': path += '\f'; break;
      case 'r': path += '\r'; break;
      default: {
        // Three octal digits: one byte, as git writes every non-ASCII byte.
        if (e < '0' || e > '3' || i + 1 >= text.size()) return std::nullopt;
        char d1 = text[i], d2 = text[i + 1];
        if (d1 < '0' || d1 > '7' || d2 < '0' || d2 > '7') return std::nullopt;
        path += static_cast<char>(((e - '0') << 6) | ((d1 - '0') << 3) | (d2 - '0'));
        i += 2;
      }
    }
  }
  return std::nullopt;
}

// The search directory made absolute with links, "." and ".." resolved; fails with
// "could not resolve search path {}: {}".
Result<std::string> resolve_search_directory(const std::string& directory) {
  std::string canonical;
  if (int error = real_path(directory, canonical))
    return fail("could not resolve search path " + lossy_utf8(directory) + ": " +
                os_error_text(error));
  return canonical;
}

// `path` (relative to the repository root) relative to `search_dir`, or none when the
// file lies outside it.
std::optional<std::string> relative_changed_path(std::string_view repo_root,
                                                 std::string_view search_dir,
                                                 std::string_view path) {
  return strip_path_prefix(join_path(repo_root, path), search_dir);
}

// The ".py" paths of porcelain status output (LF or CR LF line ends), relative to
// `search_dir` (canonical); renames count under their new path, quoted names are
// unquoted, files outside `search_dir` are dropped.
std::vector<std::string> porcelain_paths(std::string_view output, std::string_view repo_root,
                                         std::string_view search_dir) {
  std::vector<std::string> paths;
  for (std::string_view line : source_lines(output)) {
    if (line.size() < 4 || is_continuation_byte(line[3])) continue;
    std::optional<std::string> path = status_line_path(line.substr(3));
    if (!path || !path->ends_with(".py")) continue;
    if (std::optional<std::string> relative = relative_changed_path(repo_root, search_dir, *path))
      paths.push_back(std::move(*relative));
  }
  return paths;
}

Result<std::vector<std::string>> git_changed_files(const std::string& root) {
  std::string directory = root_directory(root, CurrentDirectory::Dot);

  Result<std::string> toplevel = run_git({"rev-parse", "--show-toplevel"}, directory);
  if (!toplevel.ok()) return std::move(toplevel).take_error();
  // Kept as bytes: a repository under a directory whose name is not UTF-8 must still be
  // usable as the working directory of the next run.
  std::string repo_root(trim_white_space(*toplevel));

  Result<std::string> status =
      run_git({"status", "--porcelain", "--untracked-files=all"}, repo_root);
  if (!status.ok()) return std::move(status).take_error();

  Result<std::string> search_dir = resolve_search_directory(directory);
  if (!search_dir.ok()) return std::move(search_dir).take_error();
  return porcelain_paths(*status, repo_root, *search_dir);
}

}  // namespace vorkel
