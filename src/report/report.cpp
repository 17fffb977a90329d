/*
 * Sends a list of findings to one of four writers chosen by output format. Text and JSON Lines
 * format and write each finding in turn, so earlier output stays on the stream if a later finding
 * fails. JSON and SARIF build the whole document, encode it and write it once. JSON and JSON Lines
 * both encode each record with finding_to_json and differ only in layout.
 */
#include "report/report.h"

#include <string>

#include "base/json_text.h"
#include "findings/finding_json.h"
#include "report/sarif_report.h"

namespace vorkel {
namespace {

void write_text(std::ostream& out, const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    std::string line = f.path + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": ";
    // The rule id alone picks the long form; severity and message fall back to defaults.
    if (f.rule_id) {
      line += "[" + f.severity.value_or("warning") + "/" + *f.rule_id + "] " +
              f.message.value_or("rule matched") + ": ";
    }
    line += f.text;
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

// Encoding happens before any write, so a failure leaves the stream untouched; an empty list still
// yields "[]" and a line feed.
Status write_json(std::ostream& out, const std::vector<Finding>& findings) {
  JsonRecord list = JsonRecord::array();
  for (const Finding& f : findings) list.push_back(finding_to_json(f));
  Result<std::string> text = json_text(list, JsonLayout::Pretty);
  if (!text.ok()) return fail("could not encode JSON: " + text.error());
  *text += '\n';
  out.write(text->data(), static_cast<std::streamsize>(text->size()));
  return {};
}

// A failure stops at the offending finding, after the lines of all earlier findings are already
// written.
Status write_json_lines(std::ostream& out, const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    Result<std::string> text = json_text(finding_to_json(f), JsonLayout::Compact);
    if (!text.ok()) return fail("could not encode JSON: " + text.error());
    *text += '\n';
    out.write(text->data(), static_cast<std::streamsize>(text->size()));
  }
  return {};
}

}  // namespace

Status write_report(std::ostream& out, OutputFormat format, const std::vector<Finding>& findings,
                    std::string_view root, std::string_view version) {
  switch (format) {
    case OutputFormat::Text:
      write_text(out, findings);
      return {};
    case OutputFormat::Json:
      return write_json(out, findings);
    case OutputFormat::Jsonl:
      return write_json_lines(out, findings);
    case OutputFormat::Sarif:
      return write_sarif_report(out, findings, root, version);
  }
  // Reached only for a value outside the enumerators; it writes nothing and reports success.
  return {};
}

}  // namespace vorkel
