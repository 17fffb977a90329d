/*
 * Turns raw option values into typed ones. Both count options use one unsigned decimal reader that
 * reports empty, bad-digit or overflow; `--num-workers` merges these into one message and also
 * rejects zero, and `--max-matches` maps each to its own message. One table of formats serves both
 * parsing a `--format` value and listing the names.
 */
#include "cli/value_checks.h"

#include <array>

#include "base/text.h"

namespace vorkel {
namespace {

// The three ways a decimal reading can fail, in the order the reader checks them.
enum class DecimalError { Empty, InvalidDigit, TooLarge };

// The standard unsigned reading: an optional single "+", then one or more ASCII digits.
std::optional<DecimalError> read_unsigned_decimal(std::string_view text, uint64_t& out) {
  if (text.empty()) return DecimalError::Empty;
  if (text[0] == '+') {
    text.remove_prefix(1);
    // A lone "+" is a bad digit, not an empty string.
    if (text.empty()) return DecimalError::InvalidDigit;
  }
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return DecimalError::InvalidDigit;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying: with value 1844674407370955161, digit 5 gives a bound of
    // 1844674407370955161 and fits to make UINT64_MAX, but digit 6 gives a bound of ...160 and is
    // too large.
    if (value > (UINT64_MAX - digit) / 10) return DecimalError::TooLarge;
    value = value * 10 + digit;
  }
  // `out` is written only on success and is untouched on any error.
  out = value;
  return std::nullopt;
}

constexpr std::array<std::pair<OutputFormat, std::string_view>, 4> kFormats = {{
    {OutputFormat::Text, "text"},
    {OutputFormat::Json, "json"},
    {OutputFormat::Jsonl, "jsonl"},
    {OutputFormat::Sarif, "sarif"},
}};

}  // namespace

Result<uint64_t> parse_num_workers(std::string_view text) {
  uint64_t value = 0;
  // Any reading error and a value of 0 all give the same message.
  if (read_unsigned_decimal(text, value) || value == 0)
    return fail("num-workers must be a positive integer");
  return value;
}

Result<uint64_t> parse_max_matches(std::string_view text) {
  uint64_t value = 0;
  if (auto error = read_unsigned_decimal(text, value)) {
    switch (*error) {
      case DecimalError::Empty: return fail("cannot parse integer from empty string");
      case DecimalError::InvalidDigit: return fail("invalid digit found in string");
      case DecimalError::TooLarge: return fail("number too large to fit in target type");
    }
  }
  return value;
}

Result<std::pair<std::string, std::string>> parse_var_option(std::string_view text) {
  // Splits at the first "=", so "a=b=c" has key "a" and value "b=c".
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return fail("variables must use KEY=VALUE");
  std::string_view key = text.substr(0, equals);
  if (!is_identifier(key)) return fail("invalid variable name `" + std::string(key) + "`");
  // The value may be empty or contain further "=" signs and spaces; it is not checked.
  return std::pair<std::string, std::string>(key, text.substr(equals + 1));
}

// Compares bytes exactly, so case and trailing spaces matter.
std::optional<OutputFormat> parse_output_format(std::string_view text) {
  for (const auto& [format, name] : kFormats)
    if (text == name) return format;
  return std::nullopt;
}

const std::vector<std::string>& output_format_names() {
  // Built once from the same table as parsing, so the listed order and the accepted names cannot
  // differ.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : kFormats) out.emplace_back(entry.second);
    return out;
  }();
  return names;
}

}  // namespace vorkel
