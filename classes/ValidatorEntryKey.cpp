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

// Sixteen bytes or fewer of a text as two words, loaded from the text
// itself: loads that may overlap cover sizes from n to 2n. With the size
// they tell every byte.
struct Words {
  uint64_t first = 0;
  uint64_t second = 0;
};
Words ShortWords(const char* bytes, size_t size) {
  if (size >= 8) return {FWStringUtils::LoadWord(bytes), FWStringUtils::LoadWord(bytes + size - 8)};
  if (size >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + size - 4, sizeof last);
    return {first, last};
  }
  if (size > 0) {
    const auto byte = [bytes](size_t at) { return uint64_t{static_cast<uint8_t>(bytes[at])}; };
    return {byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16, 0};
  }
  return {};
}

// Both lanes of the hash of texts taken one after the other, each with its
// size.
class TextLanes {
 public:
  TextLanes(const Secrets& secrets, bool express)
      : secrets(secrets), lanes{secrets[0] ^ express, secrets[3] ^ express} {}

  // Takes the text; answers whether it holds a comma.
  bool Take(std::string_view text) {
    const char* bytes = text.data();
    uint64_t commas = 0;
    size_t offset = 0;
    for (; text.size() - offset > 16; offset += 16) {
      commas |= Absorb(
          {FWStringUtils::LoadWord(bytes + offset), FWStringUtils::LoadWord(bytes + offset + 8)});
    }
    commas |= Absorb(ShortWords(bytes + offset, text.size() - offset));
    lanes[0] ^= text.size();
    lanes[1] ^= text.size();
    return commas != 0;
  }

  ValidatorEntryKey Key() const {
    const uint64_t ends[2] = {Mix(lanes[0] ^ secrets[2], secrets[1]),
                              Mix(lanes[1] ^ secrets[5], secrets[4])};
    ValidatorEntryKey key;
    static_assert(sizeof key.words == sizeof ends);
    std::memcpy(key.words.data(), ends, sizeof ends);
    return key;
  }

 private:
  // Answers the words' commas.
  uint64_t Absorb(Words words) {
    lanes[0] = Mix(words.first ^ secrets[1], words.second ^ lanes[0]);
    lanes[1] = Mix(words.first ^ secrets[4], words.second ^ lanes[1]);
    return FWStringUtils::MarkBytes(words.first, ',') | FWStringUtils::MarkBytes(words.second, ',');
  }

  const Secrets& secrets;
  uint64_t lanes[2];
};

// The key of the message mode, number, country code and locale joined with
// commas, hashed as one text.
ValidatorEntryKey KeyOfMessage(bool express, std::string_view number, std::string_view countryCode,
                               std::string_view locale) {
  std::string message(express ? "x," : "e,");
  for (std::string_view piece :
       {number, std::string_view(","), countryCode, std::string_view(","), locale}) {
    message.append(piece);
  }
  TextLanes lanes(ProcessSecrets(), express);
  lanes.Take(message);
  return lanes.Key();
}

}  // namespace

ValidatorEntryKey ValidatorEntryKey::Of(const ValidatorPhoneNumber& record) {
  return Of(record.express, record.Number(), record.CountryCode(), record.Locale());
}

ValidatorEntryKey ValidatorEntryKey::Of(bool express, std::string_view number,
                                        std::string_view countryCode, std::string_view locale) {
  // Without commas in the texts, two messages are the same exactly when
  // each of their texts is: the texts are hashed where they are, without
  // joining them. Messages with a comma in a text, which have more than
  // three, are joined as they are.
  TextLanes lanes(ProcessSecrets(), express);
  bool commas = lanes.Take(number);
  commas = lanes.Take(countryCode) || commas;
  commas = lanes.Take(locale) || commas;
  return commas ? KeyOfMessage(express, number, countryCode, locale) : lanes.Key();
}
