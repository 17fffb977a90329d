/*
 * Turns one value text from a node pattern into a ValuePredicate, and reads the decimal numbers
 * that numeric comparisons use. parse_value first follows whole-text variable references through
 * the variables map until it reaches a text that is no reference, or an undefined name, which
 * becomes a capture. It then picks the form by prefix: `*`, a comparison, the
 * exact/contains/starts_with/ends_with table, `regex:`, or plain exact text. The operand after a
 * prefix goes through resolve_operand, which looks a reference up once and uses its value
 * literally. parse_decimal_number checks the number grammar itself before calling from_chars, and
 * maps values beyond the double range to infinity or zero.
 */
#include "query/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "base/text.h"

namespace vorkel {
namespace {

// Sets only kind and text; op, number and regex keep their defaults.
ValuePredicate predicate(ValuePredicate::Kind kind, std::string text) {
  ValuePredicate p;
  p.kind = kind;
  p.text = std::move(text);
  return p;
}

ValuePredicate value_predicate_exact(std::string text) {
  return predicate(ValuePredicate::Kind::Exact, std::move(text));
}
ValuePredicate value_predicate_contains(std::string text) {
  return predicate(ValuePredicate::Kind::Contains, std::move(text));
}
ValuePredicate value_predicate_starts_with(std::string text) {
  return predicate(ValuePredicate::Kind::StartsWith, std::move(text));
}
ValuePredicate value_predicate_ends_with(std::string text) {
  return predicate(ValuePredicate::Kind::EndsWith, std::move(text));
}

// Only the ASCII digits 0 to 9 count.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded, so `lower` must already be all lower case.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// from_chars refuses values beyond the double range instead of rounding them; the nearest
// double is then infinity when the number's magnitude is above 1 and zero when below.
double out_of_range_value(std::string_view digits) {
  // `digits` arrives without a sign, because parse_decimal_number strips it and negates the result
  // afterwards. So "-1e999" yields -infinity.
  size_t e = digits.find_first_of("eE");
  std::string_view mantissa = digits.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view rest = digits.substr(e + 1);
    bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) rest.remove_prefix(1);
    // The cap keeps exponent * 10 + 9 far inside long long. Any exponent past a billion gives the
    // same infinity-or-zero answer anyway.
    for (char c : rest) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  long long magnitude;
  size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    // The magnitude is the count of digits before the point, so the value lies below 10^magnitude.
    // For example, "123e5" gives 3 + 5 = 8.
    magnitude = static_cast<long long>(whole.size() - first) + exponent;
  } else {
    first = fraction.find_first_not_of('0');
    // An all-zero mantissa is zero whatever its exponent, e.g. "0.000e999999999999999999".
    if (first == std::string_view::npos) return 0;
    // Each leading fractional zero lowers the magnitude by one. For example, "0.05e-400" gives
    // -400 - 1 = -401, so zero.
    magnitude = exponent - static_cast<long long>(first);
  }
  return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// A reference covers the whole text: `$name` or `${name}` with an identifier name. Gives
// no reference (nullopt) for a text that does not begin with `$`, the name (a view into
// `text`) for a reference, or "invalid variable reference `{}`".
Result<std::optional<std::string_view>> parse_variable_reference(std::string_view text) {
  // An empty text or one not starting with `$` is no reference, so "a$b" stays an ordinary text.
  if (text.empty() || text[0] != '$') return std::optional<std::string_view>();
  // The message quotes the whole text, not just the name part.
  auto invalid = [&] { return fail("invalid variable reference `" + std::string(text) + "`"); };
  std::string_view name;
  if (text.substr(0, 2) == "${") {
    // "${" alone fails here. "${}" passes this check and is left to the identifier test with an
    // empty name.
    if (text.size() < 3 || text.back() != '}') return invalid();
    name = text.substr(2, text.size() - 3);
  } else {
    name = text.substr(1);
  }
  if (!is_identifier(name)) return invalid();
  return std::optional<std::string_view>(name);
}

// "invalid regex `{}`: {}".
std::string invalid_regex_error(std::string_view pattern, std::string_view engine_error) {
  return "invalid regex `" + std::string(pattern) + "`: " + std::string(engine_error);
}

// The text after a prefix, `regex:` or a comparison: a whole-text variable reference stands
// for that variable's value, taken literally.
Result<std::string> resolve_operand(std::string_view rest, const StringMap& variables,
                                    std::string_view used_in) {
  Result<std::optional<std::string_view>> reference = parse_variable_reference(rest);
  if (!reference.ok()) return std::move(reference).take_error();
  // A text without `$` is used as written.
  if (!*reference) return std::string(rest);
  auto found = variables.find(std::string(**reference));
  if (found == variables.end()) {
    return fail("undefined variable `$" + std::string(**reference) + "` cannot be used in " +
                std::string(used_in));
  }
  // The value is returned as text and not parsed again, so a value such as "$y" or "*" stays
  // literal after a prefix.
  return found->second;
}

// The text after `regex:` with a whole-text variable replaced by its value.
Result<std::string> resolve_regex_text(std::string_view text, const StringMap& variables) {
  return resolve_operand(text, variables, "regex");
}

Result<ValuePredicate> parse_comparison(NumericOp op, std::string_view rest,
                                        const StringMap& variables) {
  Result<std::string> text = resolve_operand(rest, variables, "numeric comparison");
  if (!text.ok()) return std::move(text).take_error();
  // Underscores are removed only after resolution, so the error below quotes the resolved text
  // with its underscores, e.g. `1_x`.
  std::string digits;
  for (char c : *text) {
    if (c != '_') digits += c;
  }
  std::optional<double> number = parse_decimal_number(digits);
  if (!number) return fail("`" + *text + "` is not a valid number");
  ValuePredicate p;
  p.kind = ValuePredicate::Kind::Numeric;
  p.op = op;
  p.number = *number;
  return p;
}

struct Prefix {
  std::string_view prefix;
  // The factory for the predicate. `name` is the word used in the undefined-variable message.
  ValuePredicate (*make)(std::string);
  std::string_view name;
};

constexpr Prefix kPrefixes[] = {
    {"exact:", value_predicate_exact, "exact"},
    {"contains:", value_predicate_contains, "contains"},
    {"starts_with:", value_predicate_starts_with, "starts_with"},
    {"ends_with:", value_predicate_ends_with, "ends_with"},
};

}  // namespace

// Only one leading sign is taken off here, so "++1" and "+-1" fail the digit check below.
std::optional<double> parse_decimal_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double value;
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_ascii_case(text, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    // Check the grammar first: from_chars alone would take a prefix or forms like nan(x).
    size_t i = 0, digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    // A lone "." or an empty text has no digits and is refused.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      size_t exponent_digits = 0;
      while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
      if (exponent_digits == 0) return std::nullopt;
    }
    // Trailing text such as "5 ", "1j" or "1.2.3" is refused before from_chars can accept just its
    // prefix.
    if (i != text.size()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
      // For example, "1e999" gives magnitude 1000, so infinity; "123456789e-400" gives 9 - 400, so
      // zero.
      value = out_of_range_value(text);
    } else if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
  }
  // Negating after parsing gives -0.0 for "-0", and -infinity or a NaN for the special words.
  return negative ? -value : value;
}

Result<ValuePredicate> parse_value(std::string_view text, const StringMap& variables) {
  // A defined variable's value is a full value in its own right and may itself be a
  // reference; following the chain in a loop keeps long chains off the call stack. Every
  // name can be expanded at most once, so the loop ends.
  std::set<std::string, std::less<>> expanding;
  // `current` owns its text because it is overwritten by variable values. The name is copied out
  // before that, since the reference views into `current`.
  std::string current(text);
  for (;;) {
    Result<std::optional<std::string_view>> reference = parse_variable_reference(current);
    if (!reference.ok()) return std::move(reference).take_error();
    if (!*reference) break;
    std::string name(**reference);
    auto found = variables.find(name);
    if (found == variables.end()) {
      // An undefined whole-text name captures rather than fails. A name reached through another
      // variable's value captures too, e.g. $x with x = "$y" gives Capture("y").
      return predicate(ValuePredicate::Kind::Capture, std::move(name));
    }
    // The name reported is the first one reached twice. For a → $x, x → ${y}, y → $x, the set
    // holds a, x, y, and x is refused.
    if (!expanding.insert(name).second) return fail("variable `" + name + "` references itself");
    current = found->second;
  }

  std::string_view value = current;
  if (value.empty()) return value_predicate_exact("");
  // Only a bare `*` is Any; "**" and " *" fall through to exact text.
  if (value == "*") return ValuePredicate{};
  // The two-character operators are tested first; otherwise ">=5" would parse "=5" as the operand
  // of `>` and fail.
  if (value.starts_with(">=")) return parse_comparison(NumericOp::Ge, value.substr(2), variables);
  if (value.starts_with("<=")) return parse_comparison(NumericOp::Le, value.substr(2), variables);
  if (value.starts_with(">")) return parse_comparison(NumericOp::Gt, value.substr(1), variables);
  if (value.starts_with("<")) return parse_comparison(NumericOp::Lt, value.substr(1), variables);
  // Prefixes match case-sensitively, so "EXACT:x" is exact text. Only the first prefix is removed,
  // so "exact:exact:x" is Exact("exact:x").
  for (const Prefix& prefix : kPrefixes) {
    if (!value.starts_with(prefix.prefix)) continue;
    Result<std::string> rest = resolve_operand(value.substr(prefix.prefix.size()), variables,
                                               prefix.name);
    if (!rest.ok()) return std::move(rest).take_error();
    return prefix.make(std::move(*rest));
  }
  if (value.starts_with("regex:")) {
    Result<std::string> pattern = resolve_regex_text(value.substr(6), variables);
    if (!pattern.ok()) return std::move(pattern).take_error();
    // The pattern is compiled once here and stored on the predicate, so matching does not
    // recompile it. The error quotes the resolved pattern.
    Result<Regex> regex = compile_regex(*pattern);
    if (!regex.ok()) return fail(invalid_regex_error(*pattern, regex.error()));
    ValuePredicate p = predicate(ValuePredicate::Kind::Regex, std::move(*pattern));
    p.regex = std::move(*regex);
    return p;
  }
  return value_predicate_exact(std::string(value));
}

}  // namespace vorkel
