#include "base/regex/syntax.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <cstdint>
#include <set>
#include <utility>

#include "base/regex/syntax_internal.h"
#include "base/regex/tokens.h"
#include "base/text.h"

namespace vorkel {
namespace {

// The word characters, by their categories.
constexpr std::string_view kWordItems = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";

std::string space_items() {
  std::string out;
  // \s stands for exactly the White_Space set.
  for (auto [first, last] : kWhiteSpaceRanges) out += regex_class_range(first, last);
  return out;
}

std::string non_space_items() {
  std::string out;
  char32_t next = 0;
  for (auto [first, last] : kWhiteSpaceRanges) {
    if (first > next) out += regex_class_range(next, first - 1);
    next = last + 1;
  }
  out += regex_class_range(next, 0x10FFFF);
  return out;
}

// \W inside brackets cannot be written as a negated class within a class, so it becomes
// the explicit complement of the word set, taken from ICU's tables.
std::string non_word_items() {
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  uset_applyIntPropertyValue(set, UCHAR_GENERAL_CATEGORY_MASK, kWordCategories, &status);
  uset_complement(set);
  std::string out;
  int32_t count = uset_getItemCount(set);
  for (int32_t i = 0; i < count && U_SUCCESS(status); ++i) {
    UChar32 first = 0, last = 0;
    uset_getItem(set, i, &first, &last, nullptr, 0, &status);
    out += regex_class_range(static_cast<char32_t>(first), static_cast<char32_t>(last));
  }
  uset_close(set);
  return out;
}

class Translator {
 public:
  explicit Translator(std::string_view source) : s_(source) {}

  RegexTranslation run() {
    while (i_ < s_.size() && !out_.error) {
      char c = s_[i_];
      if (c == '\\') {
        escape();
      } else if (c == '[') {
        char_class();
      } else if (c == '(') {
        open_group();
      } else if (c == ')') {
        if (out_.open_groups.empty()) {
          if (!out_.stray_close) out_.stray_close = i_;
        } else {
          out_.open_groups.pop_back();
        }
        copy(1);
      } else {
        copy(char_length(i_));
      }
    }
    return std::move(out_);
  }

 private:
  size_t char_length(size_t at) const { return next_code_point(s_, at).length; }

  bool at(size_t k, char c) const { return k < s_.size() && s_[k] == c; }

  // Writes `text` as the rewritten form of the next `length` source bytes.
  void emit(size_t length, std::string_view text) {
    out_.segments.push_back({out_.pattern.size(), i_, i_ + length, in_class_});
    out_.pattern += text;
    i_ += length;
  }
  void copy(size_t length) { emit(length, s_.substr(i_, length)); }

  void refuse(std::string description, size_t begin, size_t end) {
    out_.error = RegexSyntaxError{std::move(description), begin, end};
  }

  // Copies from the current position through the first `close` (or to the end).
  void copy_through(char close) {
    size_t end = s_.find(close, i_);
    copy(end == std::string_view::npos ? s_.size() - i_ : end + 1 - i_);
  }

  void escape() {
    if (i_ + 1 >= s_.size()) {
      copy(1);  // RE2 reports the trailing backslash
      return;
    }
    char next = s_[i_ + 1];
    if (next >= '0' && next <= '9') {
      // RE2 reads \1 to \7 followed by digits, and \0, as octal; here they are refused
      // like every other backreference-looking escape.
      refuse(next == '0' ? "octal escapes are not supported" : "backreferences are not supported",
             i_, i_ + 2);
      return;
    }
    switch (next) {
      case 'd': emit(2, "\\p{Nd}"); return;
      case 'D': emit(2, "\\P{Nd}"); return;
      case 's': emit(2, in_class_ ? space_items() : "[" + space_items() + "]"); return;
      case 'S': emit(2, in_class_ ? non_space_items() : "[^" + space_items() + "]"); return;
      case 'w':
        emit(2, in_class_ ? std::string(kWordItems) : "[" + std::string(kWordItems) + "]");
        return;
      case 'W':
        emit(2, in_class_ ? non_word_items() : "[^" + std::string(kWordItems) + "]");
        return;
      case 'p':
      case 'P':
      case 'x':
        if (at(i_ + 2, '{')) {
          copy_through('}');
          return;
        }
        if (next == 'x') {
          copy(2);  // the hex digits follow as plain characters
          return;
        }
        copy(2 + (i_ + 2 < s_.size() ? char_length(i_ + 2) : 0));
        return;
      case 'Q':
        if (!in_class_) {
          // Quoted text is literal: nothing inside it is rewritten.
          size_t end = s_.find("\\E", i_ + 2);
          copy(end == std::string_view::npos ? s_.size() - i_ : end + 2 - i_);
          return;
        }
        break;
      default:
        break;
    }
    copy(1 + char_length(i_ + 1));
  }

  void open_group() {
    size_t start = i_;
    out_.open_groups.push_back(start);
    if (out_.open_groups.size() > kRegexNestLimit) {
      refuse("exceeds the nesting limit of " + std::to_string(kRegexNestLimit), start, start + 1);
      return;
    }
    bool angle_name = s_.substr(i_, 3) == "(?<" && !at(i_ + 3, '=') && !at(i_ + 3, '!');
    bool p_name = s_.substr(i_, 4) == "(?P<";
    if (!angle_name && !p_name) {
      copy(1);
      return;
    }
    if (angle_name) {
      emit(3, "(?P<");
    } else {
      copy(4);
    }
    size_t close = s_.find('>', i_);
    if (close == std::string_view::npos) return;  // RE2 reports the unfinished name
    std::string name(s_.substr(i_, close - i_));
    if (!name.empty() && !names_.insert(name).second) {
      refuse("duplicate capture group name", start, close + 1);
      return;
    }
    copy(close + 1 - i_);
  }

  // An unclosed class is left for RE2 to report.
  void char_class() {
    copy(1);
    in_class_ = true;
    if (at(i_, '^')) copy(1);
    if (at(i_, ']')) copy(1);  // a `]` first in the class is literal
    while (i_ < s_.size() && !out_.error) {
      char c = s_[i_];
      if (c == ']') {
        in_class_ = false;
        copy(1);
        return;
      }
      if (c == '\\') {
        escape();
      } else if (c == '[') {
        if (at(i_ + 1, ':')) {
          size_t end = s_.find(":]", i_ + 2);
          if (end != std::string_view::npos) {
            copy(end + 2 - i_);
            continue;
          }
        }
        refuse("nested character classes are not supported", i_, i_ + 1);
      } else if ((c == '&' || c == '-' || c == '~') && at(i_ + 1, c)) {
        refuse("character class set operations are not supported", i_, i_ + 2);
      } else {
        copy(char_length(i_));
      }
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  RegexTranslation out_;
  std::set<std::string> names_;
  bool in_class_ = false;
};

}  // namespace

RegexTranslation translate_regex(std::string_view source) { return Translator(source).run(); }

}  // namespace vorkel
