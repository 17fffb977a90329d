/*
 * Turns TOML text into the rule configuration records by walking the parsed document against
 * static descriptions of each record. Each record type has a Shape listing its Fields, and each
 * Field holds a function pointer that reads one key into the record through a Reader. The pointers
 * for change, rules, tool and vorkel recurse into nested shapes. A record may be written as a
 * table, which is read by key, or as an array, which is read by position; a date-time counts as a
 * table with no declared key. Failures travel outward as ReadError values, gaining a span and a
 * key path, and read_document renders the first one through the document's error formatter.
 */
#include "rules/config_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/debug_text.h"
#include "rules/toml_document.h"

namespace vorkel {

namespace {

// A value that could not be read. Its span and keys are filled in on the way out: the
// innermost value that has a position gives the span, else the key it stands under.
struct ReadError {
  std::string message;
  // Set by at() or under_key(), whichever first finds a position on the way out; once set, outer
  // levels leave it alone.
  std::optional<ByteSpan> span;
  // under_key prepends, so each enclosing key lands in front as the failure unwinds: a bad value
  // under [variables] ends with keys {"variables", "name"}.
  std::vector<std::string> keys;  // outermost first
};
using Failure = std::optional<ReadError>;

// Starts a failure with no position and no key path; the Reader calls wrapping it fill both in.
Failure failure(std::string message) { return ReadError{std::move(message), std::nullopt, {}}; }

// Floats are shown as their shortest round-trip digits in plain decimal notation, always
// with a decimal point: 1.0, 0.001, 1e300 written out in full.
std::string float_text(double value) {
  // NaN and infinities have no digits to place, so they are named directly; a NaN's sign is not
  // shown.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // With no precision given, to_chars in scientific form yields the shortest digits that read back
  // to the same double, e.g. 1500.0 as "1.5e+03".
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  std::string out;
  if (!text.empty() && text[0] == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  // Scientific output of a finite value always holds an 'e', so the find cannot fail here.
  size_t e = text.find('e');
  std::string digits;
  // Gathers the mantissa digits without the point: "1.5" becomes "15".
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = text.substr(e + 1);
  // from_chars takes a leading minus but not a plus, so the plus is dropped first.
  if (!exponent_text.empty() && exponent_text[0] == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
  long length = static_cast<long>(digits.size());
  // Traced: 1e-7 gives digits "1" and point -6, so "0." plus six zeros plus "1"; 1.5e3 gives
  // digits "15" and point 4, at least the length 2, so "1500.0"; 1.25e1 gives point 2, below the
  // length 3, so "12.5".
  if (point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= length) {
    // Zero lands here too: "0e+00" has point 1 and length 1, giving "0.0", and -0.0 keeps the
    // minus added above.
    out += digits + std::string(static_cast<size_t>(point - length), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
  }
  return out;
}

// How a found value is described in "invalid type: {}, expected {}". Date-times are seen
// as a table holding one entry, hence "map".
std::string unexpected(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      // Strings are shown through quoted_debug in double quotes with escapes, while numbers and
      // booleans sit between backticks; an integer prints its value, so 0xff shows as 255.
      return "string " + quoted_debug(node.as_string()->get());
    case toml::node_type::integer:
      return "integer `" + std::to_string(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
      return "floating point `" + float_text(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
      return std::string("boolean `") + (node.as_boolean()->get() ? "true" : "false") + "`";
    case toml::node_type::array:
      return "sequence";
    // Tables and date-times fall here, so a date given where a string is wanted is reported as a
    // map.
    default:
      return "map";
  }
}

std::string invalid_type(const toml::node& node, std::string_view expected) {
  return "invalid type: " + unexpected(node) + ", expected " + std::string(expected);
}

// The kind named in "expected table, found {}".
std::string_view kind_name(const toml::node& node) {
  // Unlike unexpected(), it calls a table "table" and a date-time "datetime"; the safety check
  // uses it for a variant's value.
  switch (node.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    default: return "datetime";
  }
}

// Each of the three date and time kinds is handled by the readers as a one-key table rather than
// as a value of its own.
bool is_date_time(const toml::node& node) {
  return node.is_date() || node.is_time() || node.is_date_time();
}

// The key under which a date-time is presented where a table is read.
constexpr std::string_view kDateTimeKey = "$__toml_private_datetime";

std::string unknown_variant(std::string_view name) {
  return "unknown variant `" + std::string(name) + "`, expected `safe` or `unsafe`";
}

// Declared ahead so that Field's read pointer can name it before the class is defined.
class Reader;

// One declared key of a record and how to read it. The Shape's declaration order is both the order
// in which array elements fill fields and the order in which missing required fields are reported.
template <typename Record>
struct Field {
  std::string_view key;
  bool required;  // a table without the key fails with "missing field"
  bool reached;   // an array standing for the record must have an element for it
  // A captureless lambda converted to a plain pointer, which lets the field tables below be
  // constexpr; it stores into the matching member of the record passed in.
  Failure (*read)(Reader& reader, const toml::node& node, size_t depth, Record& record);
};

template <typename Record>
struct Shape {
  std::string_view name;           // "struct Rule"
  std::string_view sequence_name;  // "struct Rule with 10 elements"
  std::span<const Field<Record>> fields;
};

// Reads typed values from the nodes of one document. Every reader points a failure that
// has no position yet at the node it was reading.
class Reader {
 public:
  // Holds only a reference, so the document must outlive the reader; read_document keeps both as
  // locals.
  explicit Reader(const TomlDocument& document) : document_(document) {}

  // expected changes only the wording of a type failure, e.g. "path string" for rules-file.
  Failure text(const toml::node& node, size_t depth, std::string& out,
               std::string_view expected = "a string") {
    if (const auto* value = node.as_string()) {
      out = value->get();
      return std::nullopt;
    }
    return at(failure(invalid_type(node, expected)), node, depth);
  }

  // Elements are read at the array's own depth. An element's failure already carries the element's
  // span from text(), so the outer at() keeps it. Earlier contents of out are dropped first, and a
  // failing element leaves out partly filled.
  Failure text_list(const toml::node& node, size_t depth, std::vector<std::string>& out) {
    const toml::array* array = node.as_array();
    if (!array) return at(failure(invalid_type(node, "a sequence")), node, depth);
    out.clear();
    for (const toml::node& element : *array) {
      std::string item;
      if (Failure f = text(element, depth, item)) return at(std::move(f), node, depth);
      out.push_back(std::move(item));
    }
    return std::nullopt;
  }

  // A date-time is not refused here: it becomes a single entry under kDateTimeKey holding its
  // canonical text. Table values are read one level deeper, and a failing value gains its key in
  // the path through under_key.
  Failure string_map(const toml::node& node, size_t depth, StringMap& out) {
    out.clear();
    if (is_date_time(node)) {
      out.emplace(std::string(kDateTimeKey), date_time_text(node));
      return std::nullopt;
    }
    const toml::table* table = node.as_table();
    if (!table) return at(failure(invalid_type(node, "a map")), node, depth);
    for (auto [key, value] : TomlDocument::entries(*table)) {
      std::string item;
      if (Failure f = text(*value, depth + 1, item)) {
        return at(under_key(std::move(f), *key), node, depth);
      }
      out.emplace(std::string(key->str()), std::move(item));
    }
    return std::nullopt;
  }

  // A failure from the inner check that has no span of its own, such as an unknown key in a
  // one-entry table, points at the whole safety value.
  Failure safety(const toml::node& node, size_t depth, ChangeSafety& out) {
    return at(safety_inner(node, depth, out), node, depth);
  }

  template <typename Record>
  Failure record(const toml::node& node, size_t depth, const Shape<Record>& shape, Record& out) {
    // A failure with no span yet, such as a missing field or an invalid length, points at this
    // table or array as a whole.
    return at(record_inner(node, depth, shape, out), node, depth);
  }

  template <typename Record>
  Failure record_list(const toml::node& node, size_t depth, const Shape<Record>& shape,
                      std::vector<Record>& out) {
    const toml::array* array = node.as_array();
    if (!array) return at(failure(invalid_type(node, "a sequence")), node, depth);
    out.clear();
    // Each element starts from a fresh default Record, and the first failing element ends the
    // read.
    for (const toml::node& element : *array) {
      Record item;
      if (Failure f = record(element, depth, shape, item)) return at(std::move(f), node, depth);
      out.push_back(std::move(item));
    }
    return std::nullopt;
  }

  // Hands the collected message, span and key path to the document, which builds the TomlError
  // that read_document renders.
  TomlError error(ReadError failure) const {
    return document_.error(std::move(failure.message), failure.span, std::move(failure.keys));
  }

 private:
  Failure at(Failure f, const toml::node& node, size_t depth) const {
    // Fills only a missing span, so the innermost node with a position wins; when span_of gives
    // nothing, the span stays empty for an outer at() or under_key.
    if (f && !f->span) f->span = document_.span_of(node, depth);
    return f;
  }

  // If no inner node had a position, points at the key itself, e.g. the name inside an [[array of
  // tables]] header.
  Failure under_key(Failure f, const toml::key& key) const {
    if (!f) return f;
    if (!f->span) f->span = document_.span_of(key);
    f->keys.insert(f->keys.begin(), std::string(key.str()));
    return f;
  }

  template <typename Record>
  Failure record_inner(const toml::node& node, size_t depth, const Shape<Record>& shape,
                       Record& out) {
    // Resets to defaults first, so absent keys keep their defaults and a freshly emplaced optional
    // is filled from a clean record.
    out = Record{};
    std::vector<bool> present(shape.fields.size(), false);
    if (const toml::table* table = node.as_table()) {
      // Entries arrive in document order, so the first bad value in the text is reported even if
      // its field is declared later; keys that match no field are skipped.
      for (auto [key, value] : TomlDocument::entries(*table)) {
        for (size_t i = 0; i < shape.fields.size(); ++i) {
          // Keys compare exactly and case-sensitively, so rules_file and Vorkel match nothing.
          if (key->str() != shape.fields[i].key) continue;
          if (Failure f = shape.fields[i].read(*this, *value, depth + 1, out)) {
            return under_key(std::move(f), *key);
          }
          present[i] = true;
          break;
        }
      }
      // Checked only after every entry has been read, so a type failure anywhere wins over a
      // missing field; the failure returned has no span and takes the table's from record().
      return missing_field(shape, present);
    }
    // A date-time is a table whose one key no record declares.
    if (is_date_time(node)) return missing_field(shape, present);
    if (const toml::array* array = node.as_array()) {
      // Read by position; elements past the last field are never looked at.
      for (size_t i = 0; i < shape.fields.size(); ++i) {
        // Elements keep the array's depth. A short array is accepted while only unreached fields
        // remain, but the loop goes on, so a later reached field still fails: a three-element
        // PyProjectVorkel array fails at rules-file, index 3.
        if (i < array->size()) {
          const toml::node& element = *array->get(i);
          if (Failure f = shape.fields[i].read(*this, element, depth, out)) {
            return at(std::move(f), element, depth);
          }
        } else if (shape.fields[i].reached) {
          // Reports the array's size, e.g. 2 for ["a", "q"] read as a Rule; with no span set here,
          // record() points at the whole array.
          return failure("invalid length " + std::to_string(array->size()) + ", expected " +
                         std::string(shape.sequence_name));
        }
      }
      return std::nullopt;
    }
    // E.g. a string read as a rule gives: invalid type: string "x", expected struct Rule.
    return failure(invalid_type(node, shape.name));
  }

  template <typename Record>
  static Failure missing_field(const Shape<Record>& shape, const std::vector<bool>& present) {
    // Walks in declaration order, so when id and query are both absent, id is named.
    for (size_t i = 0; i < shape.fields.size(); ++i) {
      if (shape.fields[i].required && !present[i]) {
        return failure("missing field `" + std::string(shape.fields[i].key) + "`");
      }
    }
    return std::nullopt;
  }

  // Accepts a bare name, or a one-entry table whose key is the name and whose value is an empty
  // table or array; an array as the safety value itself is refused.
  Failure safety_inner(const toml::node& node, size_t depth, ChangeSafety& out) {
    if (const auto* name = node.as_string()) {
      return variant(name->get(), out) ? std::nullopt : failure(unknown_variant(name->get()));
    }
    const toml::table* table = node.as_table();
    if (!table) return failure("wanted string or table");
    if (table->empty()) return failure("wanted exactly 1 element, found 0 elements");
    if (table->size() > 1) return failure("wanted exactly 1 element, more than 1 element");
    // With exactly one entry, begin() is that entry.
    auto entry = table->begin();
    const toml::key& key = entry->first;
    const toml::node& value = entry->second;
    // The key goes into the path but no span is set, so safety() points at the whole table rather
    // than at the key.
    if (!variant(key.str(), out)) {
      return ReadError{unknown_variant(key.str()), std::nullopt, {std::string(key.str())}};
    }
    // The variant carries no data: its value must be empty.
    if (const toml::array* array = value.as_array()) {
      // Spans here are those of the inner value, one level below the safety table.
      if (!array->empty()) return at(failure("expected empty array"), value, depth + 1);
    } else if (const toml::table* inner = value.as_table()) {
      if (!inner->empty()) return at(failure("expected empty table"), value, depth + 1);
    } else {
      return at(failure("expected table, found " + std::string(kind_name(value))), value,
                depth + 1);
    }
    return std::nullopt;
  }

  // Exact, case-sensitive match: "Safe" is an unknown variant.
  static bool variant(std::string_view name, ChangeSafety& out) {
    if (name == "safe") {
      out = ChangeSafety::Safe;
    } else if (name == "unsafe") {
      out = ChangeSafety::Unsafe;
    } else {
      return false;
    }
    return true;
  }

  // A date-time as its canonical text: "T" between date and time, trailing zeros of the
  // fraction dropped, "Z" for a zero offset written as Z.
  std::string date_time_text(const toml::node& node) const {
    char buffer[64];
    std::string out;
    // %04u keeps years below 1000 at four digits: 999 prints as 0999.
    auto add_date = [&](const toml::date& d) {
      std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned{d.year},
                    unsigned{d.month}, unsigned{d.day});
      out += buffer;
    };
    auto add_time = [&](const toml::time& t) {
      std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", unsigned{t.hour},
                    unsigned{t.minute}, unsigned{t.second});
      out += buffer;
      // The fraction is padded to nine digits, then its trailing zeros are stripped: 500000000
      // gives "5" and 999999000 gives "999999"; a zero fraction such as .000 is left out entirely.
      if (t.nanosecond != 0) {
        std::snprintf(buffer, sizeof buffer, "%09u", unsigned{t.nanosecond});
        std::string fraction = buffer;
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += "." + fraction;
      }
    };
    if (const auto* date = node.as_date()) {
      add_date(date->get());
    } else if (const auto* time = node.as_time()) {
      add_time(time->get());
    } else if (const auto* date_time = node.as_date_time()) {
      const toml::date_time& value = date_time->get();
      add_date(value.date);
      // The source may separate date and time with a space, t or T; the output always uses T.
      out += "T";
      add_time(value.time);
      // A local date-time has no offset and gets no suffix.
      if (value.offset) {
        // The parsed offset alone cannot tell Z from +00:00, so the last byte of the value's
        // source text decides; a span that is missing or out of range counts as not Z.
        std::optional<ByteSpan> span = document_.span_of(node, 0);
        const std::string& source = document_.source();
        bool zulu = span && span->end > span->begin && span->end <= source.size() &&
                    (source[span->end - 1] == 'Z' || source[span->end - 1] == 'z');
        if (zulu) {
          out += "Z";
        } else {
          // The sign is taken apart before splitting into hours and minutes: -420 gives -07:00 and
          // 330 gives +05:30.
          int minutes = value.offset->minutes;
          char sign = minutes < 0 ? '-' : '+';
          if (minutes < 0) minutes = -minutes;
          std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, minutes / 60, minutes % 60);
          out += buffer;
        }
      }
    }
    return out;
  }

  const TomlDocument& document_;
};

// Only label and replace are needed, both by key and by position; safety keeps its default when
// absent or past the end of an array.
constexpr Field<Change> kChangeFields[] = {
    {"label", true, true,
     [](Reader& r, const toml::node& n, size_t d, Change& c) { return r.text(n, d, c.label); }},
    {"replace", true, true,
     [](Reader& r, const toml::node& n, size_t d, Change& c) { return r.text(n, d, c.replace); }},
    {"safety", false, false,
     [](Reader& r, const toml::node& n, size_t d, Change& c) { return r.safety(n, d, c.safety); }},
};
constexpr Shape<Change> kChange{"struct Change", "struct Change with 3 elements", kChangeFields};

// These ten fields, in this order, define positional reading; id, query and message are the only
// required and reached ones.
constexpr Field<Rule> kRuleFields[] = {
    {"id", true, true,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) { return r.text(n, d, x.id); }},
    {"query", true, true,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) { return r.text(n, d, x.query); }},
    {"message", true, true,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) { return r.text(n, d, x.message); }},
    {"severity", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) { return r.text(n, d, x.severity); }},
    {"include", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) {
       return r.text_list(n, d, x.include);
     }},
    {"exclude", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) {
       return r.text_list(n, d, x.exclude);
     }},
    {"variables", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) {
       return r.string_map(n, d, x.variables);
     }},
    {"change", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) {
       // emplace() engages the optional before reading, so a change present in the text always
       // yields an engaged value filled by record().
       return r.record(n, d, kChange, x.change.emplace());
     }},
    {"valid", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) { return r.text_list(n, d, x.valid); }},
    {"invalid", false, false,
     [](Reader& r, const toml::node& n, size_t d, Rule& x) {
       return r.text_list(n, d, x.invalid);
     }},
};
constexpr Shape<Rule> kRule{"struct Rule", "struct Rule with 10 elements", kRuleFields};

// No field is required, so empty text reads as a default RuleFile.
constexpr Field<RuleFile> kRuleFileFields[] = {
    {"exclude", false, false,
     [](Reader& r, const toml::node& n, size_t d, RuleFile& x) {
       return r.text_list(n, d, x.exclude);
     }},
    {"variables", false, false,
     [](Reader& r, const toml::node& n, size_t d, RuleFile& x) {
       return r.string_map(n, d, x.variables);
     }},
    {"rules", false, false,
     [](Reader& r, const toml::node& n, size_t d, RuleFile& x) {
       return r.record_list(n, d, kRule, x.rules);
     }},
};
constexpr Shape<RuleFile> kRuleFile{"struct RuleFile", "struct RuleFile with 3 elements",
                                    kRuleFileFields};

// rules-file is optional by key but reached by position, so an array standing for this record
// needs four elements.
constexpr Field<PyProjectVorkel> kVorkelFields[] = {
    {"exclude", false, false,
     [](Reader& r, const toml::node& n, size_t d, PyProjectVorkel& x) {
       return r.text_list(n, d, x.exclude);
     }},
    {"variables", false, false,
     [](Reader& r, const toml::node& n, size_t d, PyProjectVorkel& x) {
       return r.string_map(n, d, x.variables);
     }},
    {"rules", false, false,
     [](Reader& r, const toml::node& n, size_t d, PyProjectVorkel& x) {
       return r.record_list(n, d, kRule, x.rules);
     }},
    {"rules-file", false, true,
     [](Reader& r, const toml::node& n, size_t d, PyProjectVorkel& x) {
       // Engages rules_file and names the expectation "path string" in a type failure.
       return r.text(n, d, x.rules_file.emplace(), "path string");
     }},
};
constexpr Shape<PyProjectVorkel> kVorkel{"struct PyProjectVorkel",
                                         "struct PyProjectVorkel with 4 elements", kVorkelFields};

// vorkel is reached, so an array standing for PyProjectTools needs at least one element.
constexpr Field<PyProjectTools> kToolsFields[] = {
    {"vorkel", false, true,
     [](Reader& r, const toml::node& n, size_t d, PyProjectTools& x) {
       return r.record(n, d, kVorkel, x.vorkel.emplace());
     }},
};
constexpr Shape<PyProjectTools> kTools{"struct PyProjectTools",
                                       "struct PyProjectTools with 1 element", kToolsFields};

constexpr Field<PyProject> kPyProjectFields[] = {
    {"tool", false, false,
     [](Reader& r, const toml::node& n, size_t d, PyProject& x) {
       return r.record(n, d, kTools, x.tool.emplace());
     }},
};
constexpr Shape<PyProject> kPyProject{"struct PyProject", "struct PyProject with 1 element",
                                      kPyProjectFields};

// There are two failure routes: a syntax failure is rendered directly, while a ReadError is first
// turned into a TomlError by the reader, so both print the same way. The root table is read at
// depth 0.
template <typename Record>
Result<Record> read_document(std::string_view text, const Shape<Record>& shape) {
  std::variant<TomlDocument, TomlError> parsed = TomlDocument::parse(text);
  if (const TomlError* error = std::get_if<TomlError>(&parsed)) {
    return fail(toml_error_text(*error));
  }
  // The document lives inside parsed, which outlives reader.
  const TomlDocument& document = std::get<TomlDocument>(parsed);
  Reader reader(document);
  Record record;
  if (Failure f = reader.record(document.root(), 0, shape, record)) {
    return fail(toml_error_text(reader.error(std::move(*f))));
  }
  return record;
}

}  // namespace

// Keys other than exclude, variables and rules are ignored at the top level.
Result<RuleFile> rule_file_from_str(std::string_view text) {
  return read_document(text, kRuleFile);
}

// Everything outside tool.vorkel is skipped, because PyProject and PyProjectTools each declare one
// key.
Result<PyProject> pyproject_from_str(std::string_view text) {
  return read_document(text, kPyProject);
}

}  // namespace vorkel
