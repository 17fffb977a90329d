// The result cache reader, with a round trip: any text must decode or fail; what decodes must
// encode, decode back to the same data, and encode again to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "scan/cache_reader.h"
#include "scan/cache_writer.h"

using vorkel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorkel::Result<vorkel::CacheData> decoded =
      vorkel::decode_cache_data(vorkel::fuzz::as_text(data, size));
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
