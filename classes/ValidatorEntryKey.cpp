#include "ValidatorEntryKey.h"

#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

__extension__ using Product = unsigned __int128;

// The high and low halves of a * b folded into one: every bit of either
// factor reaches most bits of the result.
uint64_t Mix(uint64_t a, uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Two lanes of three secrets each.
using Secrets = std::array<uint64_t, 6>;

const Secrets& ProcessSecrets() {
  static const Secrets secrets = [] {
    std::random_device device;
    Secrets drawn;
    for (uint64_t& secret : drawn) secret = (uint64_t{device()} << 32) | device();
    return drawn;
  }();
  return secrets;
}

// One 64-bit lane of the hash of size bytes, which are followed by at least
// seven zero bytes that fill the last word.
uint64_t Lane(const char* bytes, size_t size, const uint64_t* secret) {
  uint64_t state = secret[0] ^ size;
  for (size_t offset = 0; offset < size; offset += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    state = Mix(word ^ secret[1], state ^ secret[2]);
  }
  return Mix(state ^ secret[0], secret[1]);
}

}  // namespace

ValidatorEntryKey ValidatorEntryKey::Of(const ValidatorPhoneNumber& record) {
  thread_local std::string message;
  message.assign(record.express ? "x," : "e,");
  for (std::string_view piece : {record.Number(), std::string_view(","), record.CountryCode(),
                                 std::string_view(","), record.Locale()}) {
    message.append(piece);
  }
  const size_t size = message.size();
  message.append(sizeof(uint64_t) - 1, '\0');

  const Secrets& secrets = ProcessSecrets();
  const uint64_t lanes[2] = {Lane(message.data(), size, &secrets[0]),
                             Lane(message.data(), size, &secrets[3])};
  ValidatorEntryKey key;
  static_assert(sizeof key.words == sizeof lanes);
  std::memcpy(key.words.data(), lanes, sizeof lanes);
  return key;
}
