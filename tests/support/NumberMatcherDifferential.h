#pragma once
// The differential check of ValidatorNumberMatcher against the phone-number
// library, shared by its test, the benchmark run and the fuzz target:
// Difference compares the two answers for one number and default region,
// and NumberCases makes the numbers to compare for one region of the
// metadata: its example numbers of every line type in national and
// international form, mutated (a digit added, removed or changed;
// separators taken out or put in; the national prefix dropped or doubled;
// the plus sign replaced by an international prefix or left out; a wrong
// default region), and random digit strings.

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ValidatorNumberMatcher.h"

namespace NumberMatcherDifferential {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

inline const PhoneNumberUtil& Util() { return *PhoneNumberUtil::GetInstance(); }

// The library's answer in the matcher's terms.
inline ValidatorNumberMatch LibraryAnswer(std::string_view number, std::string_view region) {
  ValidatorNumberMatch answer;
  PhoneNumber parsed;
  if (Util().Parse(std::string(number), std::string(region), &parsed) !=
      PhoneNumberUtil::NO_PARSING_ERROR) {
    return answer;
  }
  answer.parsed = true;
  answer.callingCode = static_cast<uint16_t>(parsed.country_code());
  std::string national;
  Util().GetNationalSignificantNumber(parsed, &national);
  answer.nationalNumberSize =
      static_cast<uint8_t>(std::min(national.size(), answer.nationalNumber.size()));
  std::copy_n(national.begin(), answer.nationalNumberSize, answer.nationalNumber.begin());
  if (!Util().IsValidNumber(parsed)) return answer;
  answer.lineType = static_cast<ValidatorOfflineResult::LineType>(Util().GetNumberType(parsed));
  std::string regionCode;
  Util().GetRegionCodeForNumber(parsed, &regionCode);
  if (regionCode.size() == 2) answer.region = {regionCode[0], regionCode[1]};
  return answer;
}

inline std::string Describe(const ValidatorNumberMatch& answer) {
  if (!answer.parsed) return "not parsed";
  return "+" + std::to_string(answer.callingCode) + " " +
         std::string(answer.NationalSignificantNumber()) + " type " +
         std::to_string(static_cast<int>(answer.lineType)) + " region " +
         std::string(answer.region.data(), answer.region[0] != 0 ? 2 : 0);
}

// What differs between the library's and the matcher's answers for the
// number, such as "library: +49 301234567 type 0 region DE, matcher: not
// parsed"; empty when they agree or the matcher leaves the number to the
// library. handled, when given, tells which.
inline std::string Difference(std::string_view number, std::string_view region,
                              bool* handled = nullptr) {
  const std::optional<ValidatorNumberMatch> matched =
      ValidatorNumberMatcher::Instance().Match(number, region);
  if (handled != nullptr) *handled = matched.has_value();
  if (!matched.has_value()) return {};
  const ValidatorNumberMatch library = LibraryAnswer(number, region);
  const bool same = library.parsed == matched->parsed &&
                    (!library.parsed ||
                     (library.callingCode == matched->callingCode &&
                      library.NationalSignificantNumber() == matched->NationalSignificantNumber() &&
                      library.lineType == matched->lineType && library.region == matched->region));
  if (same) return {};
  return "\"" + std::string(number) + "\" in " + std::string(region) +
         ": library: " + Describe(library) + ", matcher: " + Describe(*matched);
}

// The regions and non-geographical calling codes of the metadata: region
// codes, and "+800" style entries for the calling codes.
inline std::vector<std::string> Territories() {
  std::set<std::string> regions;
  Util().GetSupportedRegions(&regions);
  std::set<int> callingCodes;
  Util().GetSupportedGlobalNetworkCallingCodes(&callingCodes);
  std::vector<std::string> territories(regions.begin(), regions.end());
  for (int code : callingCodes) territories.push_back("+" + std::to_string(code));
  return territories;
}

// A number to compare, with the default region to parse it with.
struct NumberCase {
  std::string number;
  std::string region;
};

// The numbers to compare for one territory of Territories(), made from a
// seed: the same seed gives the same numbers.
class NumberCases {
 public:
  NumberCases(const std::string& territory, uint32_t seed) : random(seed) {
    std::set<std::string> regionSet;
    Util().GetSupportedRegions(&regionSet);
    allRegions.assign(regionSet.begin(), regionSet.end());
    const bool nonGeographical = territory.front() == '+';
    region = nonGeographical ? allRegions[Below(allRegions.size())] : territory;
    std::vector<PhoneNumber> examples;
    PhoneNumber example;
    if (nonGeographical) {
      if (Util().GetExampleNumberForNonGeoEntity(std::stoi(territory.substr(1)), &example)) {
        examples.push_back(example);
      }
    } else {
      std::set<PhoneNumberUtil::PhoneNumberType> types;
      Util().GetSupportedTypesForRegion(territory, &types);
      for (PhoneNumberUtil::PhoneNumberType type : types) {
        if (Util().GetExampleNumberForType(territory, type, &example)) examples.push_back(example);
      }
      if (Util().GetInvalidExampleNumber(territory, &example)) examples.push_back(example);
      Util().GetNddPrefixForRegion(territory, true, &nationalPrefix);
    }
    for (const PhoneNumber& number : examples) {
      std::string text;
      Util().Format(number, PhoneNumberUtil::INTERNATIONAL, &text);
      international.push_back(text);
      Util().Format(number, PhoneNumberUtil::NATIONAL, &text);
      if (!nonGeographical) national.push_back(text);
    }
    if (international.empty()) international.push_back("+" + territory.substr(1) + " 1234 5678");
  }

  NumberCase Next() {
    NumberCase c{Base(), region};
    const size_t mutations = Below(3);
    for (size_t i = 0; i < mutations; ++i) Mutate(c);
    if (Below(10) == 0) c.region = OtherRegion();
    return c;
  }

 private:
  size_t Below(size_t limit) { return static_cast<size_t>(random() % limit); }
  char Digit() { return static_cast<char>('0' + Below(10)); }

  std::string OtherRegion() {
    static const char* const kNoRegions[] = {"ZZ", "", "001", "de", "Atlantis"};
    if (Below(4) == 0) return kNoRegions[Below(std::size(kNoRegions))];
    return allRegions[Below(allRegions.size())];
  }

  std::string Base() {
    switch (Below(8)) {
      case 0:
        return RandomDigits();
      case 1:
      case 2:
      case 3:
        if (!national.empty()) return national[Below(national.size())];
        [[fallthrough]];
      default:
        return international[Below(international.size())];
    }
  }

  std::string RandomDigits() {
    static const char* const kStarts[] = {"", "", "+", "0", "00", "1", "+1", "011"};
    std::string text = kStarts[Below(std::size(kStarts))];
    for (size_t digits = 1 + Below(19); digits > 0; --digits) {
      if (Below(5) == 0) text += Separator();
      text += Digit();
    }
    return text;
  }

  char Separator() {
    static const char kSeparators[] = " -./()[]";
    return kSeparators[Below(sizeof kSeparators - 1)];
  }

  std::vector<size_t> DigitPositions(const std::string& text) const {
    std::vector<size_t> positions;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= '0' && text[i] <= '9') positions.push_back(i);
    }
    return positions;
  }

  void Mutate(NumberCase& c) {
    std::string& text = c.number;
    const std::vector<size_t> digits = DigitPositions(text);
    const size_t at = digits.empty() ? 0 : digits[Below(digits.size())];
    switch (Below(10)) {
      case 0:  // a digit added
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(Below(text.size() + 1)), Digit());
        break;
      case 1:  // a digit removed
        if (!digits.empty()) text.erase(at, 1);
        break;
      case 2:  // a digit changed
        if (!digits.empty()) text[at] = Digit();
        break;
      case 3: {  // separators taken out
        std::string bare;
        for (char ch : text) {
          if ((ch >= '0' && ch <= '9') || ch == '+') bare += ch;
        }
        text = bare;
        break;
      }
      case 4:  // a separator put in
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(Below(text.size() + 1)),
                    Separator());
        break;
      case 5:  // the national prefix dropped or doubled
        if (!nationalPrefix.empty()) {
          const size_t start = text.find_first_of("0123456789");
          if (start != std::string::npos &&
              text.compare(start, nationalPrefix.size(), nationalPrefix) == 0 && Below(2) == 0) {
            text.erase(start, nationalPrefix.size());
          } else {
            text.insert(start == std::string::npos ? 0 : start, nationalPrefix);
          }
        }
        break;
      case 6: {  // the plus sign replaced by an international prefix
        static const char* const kPrefixes[] = {"00",  "011", "010", "0011", "810", "8~10",
                                                "001", "009", "0",   "000",  "8"};
        const size_t plusAt = text.find('+');
        if (plusAt != std::string::npos) {
          text.replace(plusAt, 1, kPrefixes[Below(std::size(kPrefixes))]);
        }
        break;
      }
      case 7: {  // the plus sign left out
        const size_t plusAt = text.find('+');
        if (plusAt != std::string::npos) text.erase(plusAt, 1);
        break;
      }
      case 8:  // brackets around the first digits
        if (!digits.empty()) {
          text.insert(digits.front(), "(");
          text.insert(std::min(text.size(), digits.front() + 1 + Below(5)), ")");
        }
        break;
      default:  // a wrong default region
        c.region = OtherRegion();
        break;
    }
  }

  std::mt19937 random;
  std::vector<std::string> allRegions;
  std::string region;
  std::string nationalPrefix;
  std::vector<std::string> national;
  std::vector<std::string> international;
};

}  // namespace NumberMatcherDifferential
