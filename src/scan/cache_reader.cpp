#include "scan/cache_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorkel {
namespace {

// What a value of the text is read as, from where it stands.
enum class Slot : uint8_t {
  Document,
  Version,
  Files,
  File,
  Hash,
  Results,
  List,
  Finding,
  Path,
  Line,
  Column,
  Text,
  RuleId,
  Message,
  Severity,
  Skipped,  // an unknown member's value, and everything inside it
};

// The records of the document, each with its members in order.
struct Record {
  std::string_view name;
  std::span<const std::string_view> members;
  std::span<const Slot> slots;  // one per member
  uint8_t required;             // a bit per member that must be present
};

constexpr std::string_view kDocumentMembers[] = {"version", "files"};
constexpr Slot kDocumentSlots[] = {Slot::Version, Slot::Files};
constexpr std::string_view kFileMembers[] = {"hash", "results"};
constexpr Slot kFileSlots[] = {Slot::Hash, Slot::Results};
constexpr std::string_view kFindingMembers[] = {"path",    "line",    "column",  "text",
                                                "rule_id", "message", "severity"};
constexpr Slot kFindingSlots[] = {Slot::Path,   Slot::Line,    Slot::Column,  Slot::Text,
                                  Slot::RuleId, Slot::Message, Slot::Severity};

constexpr Record kDocument{"struct CacheData", kDocumentMembers, kDocumentSlots, 0b11};
constexpr Record kFile{"struct CachedFile", kFileMembers, kFileSlots, 0b11};
constexpr Record kFinding{"struct Finding", kFindingMembers, kFindingSlots, 0b1111};

// An array or object being read.
struct Frame {
  enum class Kind : uint8_t { RecordObject, RecordArray, Files, Results, List, Skipped };
  Kind kind = Kind::Skipped;
  const Record* record = nullptr;  // for the two record forms
  uint8_t members = 0;  // object form: a bit per named member seen; array form: values seen
  Slot member = Slot::Skipped;  // object form: what the value of the last key is read as
};

// Turns nlohmann's stream of parse events into CacheData. Each file is gathered in reused
// scratch blocks and then copied into blocks of its exact size.
class CacheReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return scalar(Value::Null); }
  bool boolean(bool) override { return scalar(Value::Other); }
  bool number_integer(number_integer_t) override { return scalar(Value::Other); }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar(Value::Unsigned, value);
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(Value::Other); }
  bool string(string_t& value) override { return scalar(Value::String, 0, &value); }
  bool binary(binary_t&) override { return scalar(Value::Other); }  // not in JSON text
  bool start_object(std::size_t) override { return open(/*object=*/true); }
  bool start_array(std::size_t) override { return open(/*object=*/false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override;
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
    return failed(e.what());
  }

  Result<CacheData> finish(bool parsed) {
    if (!parsed) return fail(error_.empty() ? "invalid JSON" : error_);
    return std::move(data_);
  }

 private:
  enum class Value : uint8_t { Null, Unsigned, String, Other };

  bool failed(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool invalid_length(const Record& record) {
    return failed("invalid length, expected " + std::string(record.name) + " with " +
                  std::to_string(record.slots.size()) + " elements");
  }

  // The slot the next value fills, or nothing when the record has no room for it (then
  // the error is set).
  std::optional<Slot> next_slot();
  bool scalar(Value kind, uint64_t number = 0, const std::string* text = nullptr);
  bool open(bool object);
  bool close();
  void end_list();
  void end_file();

  CacheData data_;
  std::vector<Frame> frames_;   // the open containers, outermost first
  std::string file_key_;        // of the file being read
  CachedFile file_;             // the file being read
  uint32_t results_key_ = 0;    // of the list being read
  size_t list_start_ = 0;       // where the list being read starts in file_.findings
  size_t list_text_start_ = 0;  // and in file_.texts
  CachedFinding finding_;       // the finding being read
  std::string error_;
};

std::optional<Slot> CacheReader::next_slot() {
  if (frames_.empty()) return Slot::Document;
  Frame& frame = frames_.back();
  switch (frame.kind) {
    case Frame::Kind::RecordObject:
      return frame.member;
    case Frame::Kind::RecordArray:
      if (frame.members == frame.record->slots.size()) {
        invalid_length(*frame.record);
        return std::nullopt;
      }
      return frame.record->slots[frame.members++];
    case Frame::Kind::Files:
      return Slot::File;
    case Frame::Kind::Results:
      return Slot::List;
    case Frame::Kind::List:
      return Slot::Finding;
    case Frame::Kind::Skipped:
      return Slot::Skipped;
  }
  return std::nullopt;
}

bool CacheReader::key(string_t& name) {
  Frame& frame = frames_.back();
  switch (frame.kind) {
    case Frame::Kind::Files:
      file_key_ = name;
      return true;
    case Frame::Kind::Results:
      results_key_ = data_.texts.add(name);
      return true;
    case Frame::Kind::RecordObject: {
      frame.member = Slot::Skipped;
      const Record& record = *frame.record;
      for (size_t i = 0; i < record.members.size(); ++i) {
        if (name != record.members[i]) continue;
        if (frame.members & (1u << i)) return failed("duplicate field `" + name + "`");
        frame.members |= static_cast<uint8_t>(1u << i);
        frame.member = record.slots[i];
        break;
      }
      return true;
    }
    default:
      return true;
  }
}

bool CacheReader::scalar(Value kind, uint64_t number, const std::string* text) {
  std::optional<Slot> slot = next_slot();
  if (!slot) return false;
  auto not_a_string = [&](std::string_view name) {
    return failed("invalid type for `" + std::string(name) + "`, expected a string");
  };
  auto optional_text = [&](uint32_t& out, std::string_view name) {
    if (kind == Value::Null) {
      out = kNoText;
      return true;
    }
    if (kind != Value::String) return not_a_string(name);
    out = data_.texts.add(*text);
    return true;
  };
  auto count = [&](uint64_t& out, std::string_view name) {
    if (kind != Value::Unsigned) {
      return failed("invalid type for `" + std::string(name) +
                    "`, expected a non-negative integer");
    }
    out = number;
    return true;
  };
  switch (*slot) {
    case Slot::Skipped:
      return true;
    case Slot::Version:
      if (kind != Value::Unsigned || number > std::numeric_limits<uint32_t>::max())
        return failed("invalid value for `version`");
      data_.version = static_cast<uint32_t>(number);
      return true;
    case Slot::Hash:
      if (kind != Value::String) return failed("invalid type for `hash`");
      file_.hash = *text;
      return true;
    case Slot::Path:
      if (kind != Value::String) return not_a_string("path");
      finding_.path = data_.texts.add(*text);
      return true;
    case Slot::Text:
      if (kind != Value::String) return not_a_string("text");
      finding_.text_size = static_cast<uint32_t>(text->size());
      file_.texts += *text;
      return true;
    case Slot::Line:
      return count(finding_.line, "line");
    case Slot::Column:
      return count(finding_.column, "column");
    case Slot::RuleId:
      return optional_text(finding_.rule_id, "rule_id");
    case Slot::Message:
      return optional_text(finding_.message, "message");
    case Slot::Severity:
      return optional_text(finding_.severity, "severity");
    case Slot::Document:
      return failed("invalid type, expected struct CacheData");
    case Slot::File:
      return failed("invalid type, expected struct CachedFile");
    case Slot::Finding:
      return failed("invalid type, expected struct Finding");
    case Slot::Files:
      return failed("invalid type for `files`");
    case Slot::Results:
      return failed("invalid type for `results`");
    case Slot::List:
      return failed("invalid type for a results list");
  }
  return false;
}

bool CacheReader::open(bool object) {
  // nlohmann keeps its own place without recursion; the bound is the reader's contract.
  if (frames_.size() >= kMaxCacheDepth)
    return failed("nesting deeper than " + std::to_string(kMaxCacheDepth) + " levels");
  std::optional<Slot> slot = next_slot();
  if (!slot) return false;
  Frame frame;
  auto record = [&](const Record& r) {
    frame.kind = object ? Frame::Kind::RecordObject : Frame::Kind::RecordArray;
    frame.record = &r;
  };
  switch (*slot) {
    case Slot::Skipped:
      frame.kind = Frame::Kind::Skipped;
      break;
    case Slot::Document:
      record(kDocument);
      break;
    case Slot::File:
      record(kFile);
      file_.hash.clear();
      file_.results.clear();
      file_.findings.clear();
      file_.texts.clear();
      break;
    case Slot::Finding:
      record(kFinding);
      finding_ = CachedFinding{};
      break;
    case Slot::Files:
      if (!object) return failed("invalid type for `files`");
      frame.kind = Frame::Kind::Files;
      break;
    case Slot::Results:
      if (!object) return failed("invalid type for `results`");
      frame.kind = Frame::Kind::Results;
      break;
    case Slot::List:
      if (object) return failed("invalid type for a results list");
      frame.kind = Frame::Kind::List;
      list_start_ = file_.findings.size();
      list_text_start_ = file_.texts.size();
      break;
    default:
      return failed("invalid type, expected a string, a number or null");
  }
  frames_.push_back(frame);
  return true;
}

bool CacheReader::close() {
  Frame frame = frames_.back();
  frames_.pop_back();
  if (frame.record) {
    const Record& record = *frame.record;
    if (frame.kind == Frame::Kind::RecordArray) {
      if (frame.members != record.slots.size()) return invalid_length(record);
    } else if ((frame.members & record.required) != record.required) {
      return failed("missing field in " + std::string(record.name));
    }
    if (frame.record == &kFile) end_file();
    if (frame.record == &kFinding) file_.findings.push_back(finding_);
  }
  if (frame.kind == Frame::Kind::List) end_list();
  return true;
}

void CacheReader::end_list() {
  auto size = static_cast<uint32_t>(file_.findings.size() - list_start_);
  if (file_.results.empty() || data_.texts[file_.results.back().key] < data_.texts[results_key_]) {
    file_.results.push_back(CachedResults{results_key_, size});
    return;
  }
  // Out of key order, or a repeated key whose last list wins: the list goes to its place.
  std::span<const CachedFinding> findings(file_.findings.data() + list_start_, size);
  put_list(data_.texts, file_,
           CachedListView{results_key_, findings,
                          std::string_view(file_.texts).substr(list_text_start_)});
}

void CacheReader::end_file() {
  // A copy's blocks are of its exact size; the scratch blocks stay for the next file.
  data_.files.insert_or_assign(data_.files.end(), file_key_, CachedFile(file_));
}

}  // namespace

Result<CacheData> decode_cache_data(std::string_view text) {
  // nlohmann skips a leading byte-order mark; in a JSON text it is just a stray character.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
  CacheReader reader;
  bool parsed = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json,
                                          /*strict=*/true);
  return reader.finish(parsed);
}

}  // namespace vorkel
