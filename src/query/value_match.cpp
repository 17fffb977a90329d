#include "query/value_match.h"

#include <string>
#include <utility>

#include "query/value.h"

namespace vorkel {
namespace {

// The inner text of a quoted string literal: three quotes of one kind at both ends of a
// text of at least 6 bytes, else one quote of one kind at both ends. Prefixes (b'', r'')
// and escapes are deliberately not understood: the test is on source text.
std::optional<std::string_view> string_literal_inner_text(std::string_view text) {
  if (text.size() >= 6) {
    for (std::string_view triple : {std::string_view("'''"), std::string_view("\"\"\"")}) {
      if (text.starts_with(triple) && text.ends_with(triple)) {
        return text.substr(3, text.size() - 6);
      }
    }
  }
  if (text.size() < 2) return std::nullopt;
  char quote = text.front();
  if ((quote != '"' && quote != '\'') || text.back() != quote) return std::nullopt;
  return text.substr(1, text.size() - 2);
}

bool exact_passes(std::string_view value, std::string_view text) {
  if (text == value) return true;
  std::optional<std::string_view> inner = string_literal_inner_text(text);
  return inner && *inner == value;
}

bool numeric_passes(NumericOp op, double operand, std::string_view text) {
  std::optional<double> number;
  if (text.find('_') == std::string_view::npos) {
    number = parse_decimal_number(text);
  } else {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
      if (c != '_') digits.push_back(c);
    }
    number = parse_decimal_number(digits);
  }
  if (!number) return false;
  // Every comparison with a NaN on either side is false, as wanted.
  switch (op) {
    case NumericOp::Gt: return *number > operand;
    case NumericOp::Ge: return *number >= operand;
    case NumericOp::Lt: return *number < operand;
    case NumericOp::Le: return *number <= operand;
  }
  return false;
}

}  // namespace

std::optional<CaptureSet> match_value(const ValuePredicate& value, std::string_view text,
                                      const CaptureSet& incoming) {
  using Kind = ValuePredicate::Kind;
  bool passes = false;
  switch (value.kind) {
    case Kind::Any:
      passes = true;
      break;
    case Kind::Exact:
      passes = exact_passes(value.text, text);
      break;
    case Kind::Contains:
      passes = text.find(value.text) != std::string_view::npos;
      break;
    case Kind::StartsWith:
      passes = text.starts_with(value.text);
      break;
    case Kind::EndsWith:
      passes = text.ends_with(value.text);
      break;
    case Kind::Regex:
      passes = value.regex && regex_search(*value.regex, text);
      break;
    case Kind::Numeric:
      passes = numeric_passes(value.op, value.number, text);
      break;
    case Kind::Capture: {
      auto bound = incoming.find(value.text);
      if (bound != incoming.end()) {
        if (bound->second != text) return std::nullopt;
        return incoming;
      }
      CaptureSet extended = incoming;
      extended.emplace(value.text, std::string(text));
      return extended;
    }
  }
  if (!passes) return std::nullopt;
  return incoming;
}

}  // namespace vorkel
