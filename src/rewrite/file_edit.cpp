#include "rewrite/file_edit.h"

#include <algorithm>

#include "base/content_hash.h"
#include "base/text.h"
#include "query/syntax/python_parser.h"
#include "rewrite/locked_file.h"

namespace vorkel {
namespace {

std::string byte_range(const Edit& edit) {
  return std::to_string(edit.start) + ".." + std::to_string(edit.end);
}

bool on_char_boundary(const std::string& text, uint64_t offset) {
  return offset == text.size() || !is_continuation_byte(text[offset]);
}

// The edits come from a scan of the same file; when they do not fit the text now read, the
// file was changed in between and the edits would cut it in the wrong places.
bool fits(const std::string& text, const Edit& edit) {
  return edit.start <= edit.end && edit.end <= text.size() && on_char_boundary(text, edit.start) &&
         on_char_boundary(text, edit.end);
}

}  // namespace

Result<size_t> apply_file_edits(const std::string& path, std::vector<Edit>& edits,
                                const std::string* scanned_hash) {
  if (edits.empty()) return size_t{0};
  const std::string shown = lossy_utf8(path);

  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.start < b.start; });
  for (size_t i = 0; i + 1 < edits.size(); ++i) {
    const Edit& a = edits[i];
    const Edit& b = edits[i + 1];
    if (a.end > b.start) {
      return fail(shown + " has overlapping changes at bytes " + byte_range(a) + " and " +
                  byte_range(b));
    }
  }

  // Held until the new text is in place: another run rewriting this file reads it only then.
  Result<LockedFile> file = LockedFile::open_and_read(path, shown);
  if (!file.ok()) return std::move(file).take_error();
  const std::string changed =
      shown + " has changed since it was scanned: its content is not the text that was scanned";
  // Saved by someone else since the scan: the edits could still fit and cut it wrongly. A
  // FIFO, a device or a directory put in its place holds no text at all.
  if (!file->text() || (scanned_hash && content_hash(*file->text()) != *scanned_hash)) {
    return fail(changed);
  }
  const std::string& text = *file->text();
  for (const Edit& edit : edits) {
    if (!fits(text, edit)) {
      return fail(shown + " has changed since it was scanned: bytes " + byte_range(edit) +
                  " are not a range of its text");
    }
  }

  // Built front to back in one pass: replacing in place would move the rest of the text
  // once per edit.
  std::string rewritten;
  rewritten.reserve(text.size());
  uint64_t copied = 0;
  for (const Edit& edit : edits) {
    rewritten.append(text, copied, edit.start - copied);
    rewritten += edit.replacement;
    copied = edit.end;
  }
  rewritten.append(text, copied);

  Result<PythonParser> parser = new_python_parser();
  if (!parser.ok()) return std::move(parser).take_error();
  Result<SyntaxTree> tree = parse_source(*parser, path, rewritten);
  if (!tree.ok()) return std::move(tree).take_error();

  Result<Replacement> written = file->replace(rewritten);
  if (!written.ok()) return fail("could not write " + shown + ": " + written.error());
  // Another file was renamed over the path after the file was read: that one was not
  // scanned.
  if (*written == Replacement::PathMoved) return fail(changed);
  return edits.size();
}

}  // namespace vorkel
