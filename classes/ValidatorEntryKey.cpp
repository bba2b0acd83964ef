#include "ValidatorEntryKey.h"

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "FWStringUtils.h"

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

// One 64-bit lane of the hash of size bytes, which are followed by at
// least fifteen zero bytes that fill their last sixteen.
uint64_t Lane(const char* bytes, size_t size, const uint64_t* secret) {
  uint64_t state = secret[0] ^ size;
  for (size_t offset = 0; offset < size; offset += 2 * sizeof(uint64_t)) {
    state = Mix(FWStringUtils::LoadWord(bytes + offset) ^ secret[1],
                FWStringUtils::LoadWord(bytes + offset + sizeof(uint64_t)) ^ state);
  }
  return Mix(state ^ secret[2], secret[1]);
}

}  // namespace

ValidatorEntryKey ValidatorEntryKey::Of(const ValidatorPhoneNumber& record) {
  // Most messages fit in a block on the stack; a country text read as it
  // is may be longer.
  constexpr size_t kPadding = 2 * sizeof(uint64_t) - 1;
  const std::string_view pieces[] = {record.express ? "x," : "e,", record.Number(), ",",
                                     record.CountryCode(), ",", record.Locale()};
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::array<char, 160> message;
  std::string longMessage;
  char* joined = message.data();
  if (size + kPadding > message.size()) {
    longMessage.resize(size + kPadding);
    joined = longMessage.data();
  }
  for (size_t at = 0; std::string_view piece : pieces) {
    FWStringUtils::CopyShort(joined + at, piece);
    at += piece.size();
  }
  std::memset(joined + size, 0, kPadding);

  const Secrets& secrets = ProcessSecrets();
  const uint64_t lanes[2] = {Lane(joined, size, &secrets[0]), Lane(joined, size, &secrets[3])};
  ValidatorEntryKey key;
  static_assert(sizeof key.words == sizeof lanes);
  std::memcpy(key.words.data(), lanes, sizeof lanes);
  return key;
}
