#pragma once
// ValidatorNumberMatcher: the offline check's own reading of a phone number,
// for the forms that make up real lists. It works from the phone-number
// library's own metadata (the serialized collection the library itself
// loads) and follows the library's steps, so that it answers what the
// library's Parse, GetNumberType and GetRegionCodeForNumber answer: whether
// the number parses with a default region, its calling code and national
// significant number, whether it is valid, its line type and its region.
// The library stays the authority: for anything else the matcher answers
// nothing, and the caller asks the library.
//
// Handled here: a number of ASCII digits, with spaces, hyphens, dots,
// slashes and round or square brackets anywhere, and at most one plus sign
// before its first digit; the default region an ISO code the metadata
// knows, or anything else (then only numbers with a plus sign parse, as in
// the library). Within these forms everything the library does: the plus
// sign or the default region's international prefix, the calling code, a
// calling code of the default region written without either, the national
// prefix and, in the regions whose metadata says so, its transformation
// ("0 11 15 ..." in Argentina), the possible lengths, the patterns of the
// line types, and the region among those sharing a calling code.
//
// Handed to the library (Match answers nothing): letters (vanity numbers,
// extensions such as "ext. 12" or "x12"), any other character (tabs,
// non-breaking or wide spaces, other punctuation, digits of other scripts,
// "tel:" URIs), a second plus sign or one after a digit, more than 100
// digits, and any number whose metadata uses a pattern the matcher's
// automata do not know (ValidatorDigitPattern); with the library's metadata
// of today there is none.
//
// The metadata is read when Instance is first called; the patterns of a
// region are compiled when a number first needs them.
//
// Thread rules: Instance and Match may be called from any number of threads
// at once; a region's patterns are compiled once, by the first thread that
// needs them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ValidatorOfflineCheck.h"

// What the library answers for a number: a value.
struct ValidatorNumberMatch {
  // The library's longest national significant number.
  static constexpr size_t kMaxNationalNumber = 17;

  // Parse succeeds with the default region. The rest is set for parsed
  // numbers only.
  bool parsed = false;
  uint16_t callingCode = 0;
  std::array<char, kMaxNationalNumber> nationalNumber{};  // digits, nationalNumberSize of them
  uint8_t nationalNumberSize = 0;
  // The line type; Unknown exactly when the number is not valid.
  ValidatorOfflineResult::LineType lineType = ValidatorOfflineResult::LineType::Unknown;
  // A valid number's region: its ISO code, both bytes 0 for a number of a
  // non-geographical service ("001").
  std::array<char, 2> region{};

  bool IsValid() const { return lineType != ValidatorOfflineResult::LineType::Unknown; }
  // As the library's GetNationalSignificantNumber gives it, leading zeros
  // included: with callingCode, the number's E.164 form.
  std::string_view NationalSignificantNumber() const {
    return std::string_view(nationalNumber.data(), nationalNumberSize);
  }
};

class ValidatorNumberMatcher {
 public:
  // The matcher of the library's metadata, read at the first call. When the
  // metadata cannot be read, Match answers nothing for every number.
  static const ValidatorNumberMatcher& Instance();

  // What the library answers for number parsed with defaultRegion as the
  // region of numbers written in national form; nothing when the number is
  // not of a form handled here.
  std::optional<ValidatorNumberMatch> Match(std::string_view number,
                                            std::string_view defaultRegion) const;

  ~ValidatorNumberMatcher();
  ValidatorNumberMatcher(const ValidatorNumberMatcher&) = delete;
  ValidatorNumberMatcher& operator=(const ValidatorNumberMatcher&) = delete;

 private:
  struct Territory;
  class Reading;

  ValidatorNumberMatcher();

  const Territory* RegionTerritory(std::string_view regionCode) const;
  // The territories of a calling code, in the order the library tries them;
  // empty for a code it does not know.
  const std::vector<const Territory*>& TerritoriesOf(int callingCode) const;

  // Every entry of the metadata; owned.
  std::vector<std::unique_ptr<Territory>> territories;
  // The territory of each region code "AA" ... "ZZ" (26 x 26 entries), or null.
  std::vector<const Territory*> regions;
  // By calling code, 0 ... 999.
  std::vector<std::vector<const Territory*>> byCallingCode;
};
