#pragma once
// The offline check's last step: the records whose valid number an earlier
// record has, with the same locale, written another way. The check keeps a
// key of each valid number of the records checked (ValidatorNumberKey,
// its E.164 form as integers) in ValidatorListNumbers; ValidatorSameNumbersOf
// walks them in list order.
//
// Thread rules: ValidatorListNumbers is filled block by block, each block by
// one thread (RoomOf, Filled); the rest only once it is filled, on one
// thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "ValidatorOfflineBlocks.h"
#include "ValidatorPhoneNumber.h"

// A valid number of a record in E.164 form, as integers, with the record's
// locale and index. Calling codes are prefix-free, so two numbers have the
// same E.164 text exactly when their calling codes and national significant
// numbers (as digits, leading zeros included) are the same. A key holds what
// comparing needs, so that comparing two does not read their records, which
// lie far apart in a big list, but for locales longer than eight bytes. Left
// uninitialised by default, so that an array of many is not written before
// it is filled; kept small, since a list has as many as numbers.
struct ValidatorNumberKey {
  // The national significant number's digits as a number below 10^17, and
  // above them their count; 0: no valid number.
  uint64_t nationalNumber;
  uint64_t locale;  // its first eight bytes, the rest zero
  uint32_t record;
  uint16_t callingCode;
  uint8_t localeSize;
  bool unknown;  // the record's status is UNKNOWN

  // The key of a number with this calling code and national significant
  // number, which has 1 to 17 digits; OfRecord completes it.
  static ValidatorNumberKey Of(uint32_t callingCode, std::string_view nationalSignificantNumber) {
    ValidatorNumberKey key{};
    for (char digit : nationalSignificantNumber) {
      key.nationalNumber = key.nationalNumber * 10 + static_cast<uint64_t>(digit - '0');
    }
    key.nationalNumber |= uint64_t{nationalSignificantNumber.size()} << kSizeShift;
    key.callingCode = static_cast<uint16_t>(callingCode);
    return key;
  }
  void OfRecord(const ValidatorPhoneNumber& of, uint32_t index) {
    const std::string_view localeText = of.Locale();
    std::memcpy(&locale, localeText.data(), std::min(localeText.size(), sizeof locale));
    localeSize = static_cast<uint8_t>(localeText.size());
    record = index;
    unknown = of.status == ValidatorPhoneNumber::kStatusUnknown;
  }
  bool IsNumber() const { return nationalNumber != 0; }
  // Of number and locale.
  uint32_t Hash() const {
    uint64_t mixed = nationalNumber ^ static_cast<uint64_t>(callingCode) << 44 ^
                     static_cast<uint64_t>(localeSize) << 54;
    mixed = (mixed ^ mixed >> 33) * 0xFF51AFD7ED558CCDull ^ locale;
    mixed = (mixed ^ mixed >> 33) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(mixed >> 32);
  }
  // The same number with the same locale.
  bool SameEntry(const ValidatorNumberKey& other,
                 const std::vector<ValidatorPhoneNumber>& records) const {
    return nationalNumber == other.nationalNumber && callingCode == other.callingCode &&
           localeSize == other.localeSize && locale == other.locale &&
           (localeSize <= sizeof locale ||
            records[record].Locale() == records[other.record].Locale());
  }

 private:
  static constexpr int kSizeShift = 58;  // 10^17 < 2^57
};
static_assert(sizeof(ValidatorNumberKey) == 24);
static_assert(ValidatorPhoneNumber::kMaxLocaleBytes <= UINT8_MAX);

// The valid numbers of the records checked, in list order, as the check
// finds them block by block on several threads: each block of records has
// room for a number per record it holds, in one array readied up front.
class ValidatorListNumbers {
 public:
  // Room for a number of each record of the blocks of check.
  explicit ValidatorListNumbers(const ValidatorOfflineBlocks& check);

  // The room for the numbers of the block of records at first, which one
  // thread fills from its start and then tells how many it wrote (Filled).
  ValidatorNumberKey* RoomOf(size_t first) {
    return keys.get() + starts[first / ValidatorOfflineBlocks::kBlockSize];
  }
  void Filled(size_t first, size_t count) {
    counts[first / ValidatorOfflineBlocks::kBlockSize] = static_cast<uint32_t>(count);
  }
  // Calls visit(begin, end) for the indexes of the numbers of each block of
  // records, in list order.
  template <typename Visit>
  void ForEachBlock(Visit visit) const {
    for (size_t block = 0; block < counts.size(); ++block) {
      visit(starts[block], starts[block] + counts[block]);
    }
  }
  const ValidatorNumberKey& At(size_t index) const { return keys[index]; }
  size_t Count() const { return std::accumulate(counts.begin(), counts.end(), size_t{0}); }

 private:
  std::vector<size_t> starts;  // of the blocks' room in keys
  std::vector<uint32_t> counts;
  std::unique_ptr<ValidatorNumberKey[]> keys;
};

// The records whose number is valid and, with the same locale, that of an
// earlier record, written another way, from the numbers of the records
// checked. Only UNKNOWN records are answered: the others keep their status.
// The numbers are walked in list order with an open-addressing table, whose
// slot holds a number's hash and where its key is: the keys are compared
// only for the same hash.
std::vector<uint32_t> ValidatorSameNumbersOf(const std::vector<ValidatorPhoneNumber>& records,
                                             const ValidatorListNumbers& numbers);

// The valid numbers of a list read in pieces, seen so far in list order:
// the same test as ValidatorSameNumbersOf's without the list's records,
// which are not kept. A locale longer than a key holds is told apart by a
// hash of all of it.
class ValidatorSeenNumbers {
 public:
  // Whether an earlier record had the number of key with the same locale,
  // locale being the record's whole locale; adds the number when not.
  bool Seen(const ValidatorNumberKey& key, std::string_view locale);

 private:
  // A number with its locale; free while nationalNumber is 0, which no
  // valid number has.
  struct Entry {
    uint64_t nationalNumber;
    uint64_t locale;  // its bytes, or for a longer one its hash
    uint16_t callingCode;
    uint8_t localeSize;

    bool operator==(const Entry&) const = default;
  };
  // The entry's place scaled to the room, which grows by half at a time.
  size_t Home(const Entry& entry) const;
  void Grow();

  std::vector<Entry> entries;
  size_t used = 0;
};
