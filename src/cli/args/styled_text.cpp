/*
 * Builds text as a list of style and text pieces and renders it with or without escape sequences.
 * styled merges new text into the previous piece when the style is the same, so render writes one
 * escape and one reset for each run of a style, not for each call.
 */
#include "cli/args/styled_text.h"

namespace vorkel {
namespace {

std::string_view escape_for(Style style) {
  switch (style) {
    case Style::Plain: return "";
    case Style::Header: return "\x1b[1m\x1b[4m";
    case Style::Literal: return "\x1b[1m";
    case Style::Error: return "\x1b[1m\x1b[31m";
    case Style::Valid: return "\x1b[32m";
    case Style::Invalid: return "\x1b[33m";
  }
  return "";
}

}  // namespace

StyledText& StyledText::styled(Style style, std::string_view text) {
  // Empty text adds no piece, so it never splits a run of a style.
  if (text.empty()) return *this;
  if (!pieces_.empty() && pieces_.back().first == style)
    pieces_.back().second += text;
  else
    pieces_.emplace_back(style, std::string(text));
  return *this;
}

StyledText& StyledText::append(const StyledText& other) {
  for (const auto& [style, text] : other.pieces_) styled(style, text);
  return *this;
}

std::string StyledText::render(bool color) const {
  std::string out;
  for (const auto& [style, text] : pieces_) {
    std::string_view escape = color ? escape_for(style) : "";
    out += escape;
    out += text;
    // Plain has no escape and so no reset; every other piece is closed so its style does not carry
    // into the next one.
    if (!escape.empty()) out += "\x1b[0m";
  }
  return out;
}

}  // namespace vorkel
