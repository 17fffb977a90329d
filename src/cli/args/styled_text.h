#pragma once

// Text made of pieces that may carry a style; rendered with ANSI escape sequences when the
// stream it goes to takes colour, and as the same plain text otherwise.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorkel {

enum class Style {
  Plain,
  Header,   // section headings and "Usage:"
  Literal,  // option and subcommand names as the user types them
  Error,    // "error:"
  Valid,    // "tip:", suggestions, possible values
  Invalid,  // values the user got wrong
};

class StyledText {
 public:
  StyledText() = default;
  explicit StyledText(std::string_view text) { plain(text); }

  StyledText& plain(std::string_view text) { return styled(Style::Plain, text); }
  StyledText& styled(Style style, std::string_view text);
  StyledText& append(const StyledText& other);

  std::string render(bool color) const;
  std::string plain_text() const { return render(false); }

 private:
  std::vector<std::pair<Style, std::string>> pieces_;
};

}  // namespace vorkel
