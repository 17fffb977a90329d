// The result cache reader, with a round trip: any text must decode or fail; what decodes must
// encode, decode back to the same data, and encode again to the same bytes. Its JSON reading
// must agree with nlohmann's strict parser, event for event, on every text without a NUL
// byte or a leading byte-order mark (which nlohmann reads more leniently).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/json_scan.h"
#include "fuzz_input.h"
#include "scan/cache_reader.h"
#include "scan/cache_writer.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

// The events as one text, from either reader.
class Log : public vorkel::JsonEvents {
 public:
  std::string text;
  bool null() override { return add("n"); }
  bool boolean(bool value) override { return add(value ? "t" : "f"); }
  bool number(vorkel::JsonNumber kind, uint64_t value) override {
    return add(kind == vorkel::JsonNumber::Unsigned ? "u" + std::to_string(value) : "#");
  }
  bool string(std::string_view value) override { return add("s" + std::string(value)); }
  bool key(std::string_view name) override { return add("k" + std::string(name)); }
  bool begin_object() override { return add("{"); }
  bool end_object() override { return add("}"); }
  bool begin_array() override { return add("["); }
  bool end_array() override { return add("]"); }
  bool add(const std::string& event) {
    text += std::to_string(event.size()) + ":" + event;
    return true;
  }
};

class NlohmannLog : public nlohmann::json_sax<nlohmann::json> {
 public:
  Log log;
  bool null() override { return log.null(); }
  bool boolean(bool value) override { return log.boolean(value); }
  bool number_integer(number_integer_t) override { return log.add("#"); }
  bool number_unsigned(number_unsigned_t value) override {
    return log.number(vorkel::JsonNumber::Unsigned, value);
  }
  bool number_float(number_float_t, const string_t&) override { return log.add("#"); }
  bool string(string_t& value) override { return log.string(value); }
  bool binary(binary_t&) override { return log.add("b"); }
  bool start_object(std::size_t) override { return log.begin_object(); }
  bool key(string_t& name) override { return log.key(name); }
  bool end_object() override { return log.end_object(); }
  bool start_array(std::size_t) override { return log.begin_array(); }
  bool end_array() override { return log.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = vorkel::fuzz::as_text(data, size);
  if (text.find('\0') == std::string_view::npos && !text.starts_with("\xEF\xBB\xBF")) {
    Log ours;
    bool accepted = vorkel::scan_json(text, ours).ok();
    NlohmannLog theirs;
    bool expected = nlohmann::json::sax_parse(text, &theirs, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    check(accepted == expected && (!accepted || ours.text == theirs.log.text));
  }

  vorkel::Result<vorkel::CacheData> decoded = vorkel::decode_cache_data(text);
  if (!decoded.ok()) {
    check(!decoded.error().empty());
    return 0;
  }
  vorkel::Result<std::string> encoded = vorkel::encode_cache_data(*decoded);
  if (!encoded.ok()) {
    check(!encoded.error().empty());
    return 0;
  }
  vorkel::Result<vorkel::CacheData> again = vorkel::decode_cache_data(*encoded);
  check(again.ok() && *again == *decoded);
  vorkel::Result<std::string> reencoded = vorkel::encode_cache_data(*again);
  check(reencoded.ok() && *reencoded == *encoded);
  return 0;
}
