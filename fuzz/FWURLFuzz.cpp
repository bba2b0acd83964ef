// Fuzz target for URL parsing: any byte string must parse, write back and
// yield its query map without a crash or an out-of-bounds read, and the
// percent-encoding and query-map conversions must round-trip.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FWURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  FWURL url(text);
  const std::string written = url.ToString();
  const std::string authority = url.UserInfo() + "@" + url.HostAndPort();

  FWURL::Parameters parameters;
  url.QueryMap(parameters);
  FWURL rebuilt(written);
  rebuilt.SetQueryMap(parameters);
  FWURL::Parameters readBack;
  rebuilt.QueryMap(readBack);
  if (readBack != parameters) __builtin_trap();

  if (FWURL::Decode(FWURL::EncodeComponent(text)) != text) __builtin_trap();
  const std::string decoded = FWURL::Decode(text);
  if (decoded.size() > text.size()) __builtin_trap();

  url.SetAuthority(text);
  url.SetHostAndPort(text);
  url.SetUserInfo(text);
  rebuilt.SetAuthority(authority);
  return 0;
}
