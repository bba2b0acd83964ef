#include "ValidatorNumberMatcher.h"

#include <phonenumbers/phonemetadata.pb.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "ValidatorDigitPattern.h"
#include "ValidatorLibraryMetadata.h"

using i18n::phonenumbers::PhoneMetadata;
using i18n::phonenumbers::PhoneMetadataCollection;
using i18n::phonenumbers::PhoneNumberDesc;
using LineType = ValidatorOfflineResult::LineType;

namespace {

// The number descriptions of a territory, in the order the library tests
// the line types, and the leading digits that pick a territory among those
// sharing a calling code: each is one pattern of the territory's automaton.
enum Pattern : size_t {
  kGeneral,
  kPremiumRate,
  kTollFree,
  kSharedCost,
  kVoip,
  kPersonalNumber,
  kPager,
  kUan,
  kVoicemail,
  kFixedLine,
  kMobile,
  kDescriptions,
  kLeadingDigits = kDescriptions,
  kPatterns,
};

const PhoneNumberDesc& DescriptionOf(const PhoneMetadata& metadata, size_t description) {
  switch (description) {
    case kPremiumRate:
      return metadata.premium_rate();
    case kTollFree:
      return metadata.toll_free();
    case kSharedCost:
      return metadata.shared_cost();
    case kVoip:
      return metadata.voip();
    case kPersonalNumber:
      return metadata.personal_number();
    case kPager:
      return metadata.pager();
    case kUan:
      return metadata.uan();
    case kVoicemail:
      return metadata.voicemail();
    case kFixedLine:
      return metadata.fixed_line();
    case kMobile:
      return metadata.mobile();
    default:
      return metadata.general_desc();
  }
}

// The line types of the descriptions that decide one outright.
constexpr std::pair<size_t, LineType> kOutrightTypes[] = {
    {kPremiumRate, LineType::PremiumRate},
    {kTollFree, LineType::TollFree},
    {kSharedCost, LineType::SharedCost},
    {kVoip, LineType::Voip},
    {kPersonalNumber, LineType::PersonalNumber},
    {kPager, LineType::Pager},
    {kUan, LineType::Uan},
    {kVoicemail, LineType::Voicemail},
};

constexpr char kNonGeographicalRegion[] = "001";
constexpr char kUnknownRegion[] = "ZZ";
constexpr int kCallingCodes = 1000;
constexpr size_t kMinNationalNumber = 2;
// Numbers with more digits are left to the library, so that every text the
// matcher builds fits a Digits buffer.
constexpr size_t kMaxDigits = 100;
// The most states a territory's automaton may need; the metadata's need a
// few hundred at most.
constexpr size_t kMaxAutomatonStates = 20000;

// The library's outcomes of comparing a number's length with a territory's
// possible lengths (its ValidationResult, as far as parsing uses it).
enum class LengthCheck { Possible, LocalOnly, TooShort, TooLong, InvalidLength };

// A text of digits of bounded size, built without allocating.
class Digits {
 public:
  static constexpr size_t kCapacity = 2 * kMaxDigits + 32;

  Digits() = default;
  explicit Digits(std::string_view text) { Append(text); }

  // False, changing nothing, when the text would not fit.
  bool Append(std::string_view text) {
    if (text.size() > kCapacity - size) return false;
    std::copy(text.begin(), text.end(), chars.begin() + size);
    size += text.size();
    return true;
  }
  bool Append(char digit) { return Append(std::string_view(&digit, 1)); }
  std::string_view View() const { return std::string_view(chars.data(), size); }

 private:
  std::array<char, kCapacity> chars;
  size_t size = 0;
};

// A part of a transformation rule: literal digits, or the text of a group
// of the national prefix's match.
struct RulePart {
  std::string digits;
  size_t group = 0;  // 0: the digits
};

// The national prefix's transformation rule read the way the library's
// engine reads a replacement ("268$1"): "$" and the longest number of
// digits that names a group of the pattern. Nothing for anything else.
std::optional<std::vector<RulePart>> ReadRule(std::string_view rule, size_t groupCount) {
  std::vector<RulePart> parts;
  for (size_t i = 0; i < rule.size();) {
    const char c = rule[i];
    if (c >= '0' && c <= '9') {
      if (parts.empty() || parts.back().group != 0) parts.push_back({});
      parts.back().digits.push_back(c);
      ++i;
      continue;
    }
    if (c != '$') return std::nullopt;
    ++i;
    size_t group = 0;
    size_t digits = 0;
    while (i < rule.size() && rule[i] >= '0' && rule[i] <= '9' &&
           group * 10 + static_cast<size_t>(rule[i] - '0') <= groupCount) {
      group = group * 10 + static_cast<size_t>(rule[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || group == 0) return std::nullopt;
    parts.push_back({{}, group});
  }
  return parts;
}

}  // namespace

// One entry of the metadata: a region, or a non-geographical service with
// its calling code. Its patterns are compiled at first use.
struct ValidatorNumberMatcher::Territory {
  // The compiled patterns.
  struct Compiled {
    ValidatorDigitAutomaton numbers;  // the descriptions and leading digits
    ValidatorDigitPattern internationalPrefix;
    std::optional<ValidatorDigitPattern> nationalPrefix;
    std::optional<std::vector<RulePart>> transformRule;
  };

  explicit Territory(const PhoneMetadata& metadata)
      : id(metadata.id()),
        callingCode(metadata.country_code()),
        mainCountryForCode(metadata.main_country_for_code()),
        sameMobileAndFixedLinePattern(metadata.same_mobile_and_fixed_line_pattern()),
        hasLeadingDigits(metadata.has_leading_digits()),
        internationalPrefix(metadata.international_prefix()),
        nationalPrefixForParsing(metadata.national_prefix_for_parsing()),
        transformRule(metadata.national_prefix_transform_rule()),
        generalLengths(metadata.general_desc().possible_length().begin(),
                       metadata.general_desc().possible_length().end()),
        generalLocalLengths(metadata.general_desc().possible_length_local_only().begin(),
                            metadata.general_desc().possible_length_local_only().end()) {
    for (size_t i = 0; i < kDescriptions; ++i) {
      const PhoneNumberDesc& description = DescriptionOf(metadata, i);
      patterns[i] = description.national_number_pattern();
      lengths[i].assign(description.possible_length().begin(), description.possible_length().end());
    }
    patterns[kLeadingDigits] = metadata.leading_digits();
  }

  // The compiled patterns; null when one of them cannot be compiled, so
  // that numbers needing the territory go to the library.
  const Compiled* Ready() const {
    std::call_once(compileOnce, [this] { compiled = Compile(); });
    return compiled.has_value() ? &*compiled : nullptr;
  }

  // Whether the description matches the whole of number, given the
  // automaton's answer for it: the library's IsNumberMatchingDesc.
  bool Matches(size_t description, const ValidatorDigitAutomaton::Matches& matches,
               size_t numberSize) const {
    const std::vector<int>& possible = lengths[description];
    return (matches.whole >> description & 1) != 0 &&
           (possible.empty() || std::find(possible.begin(), possible.end(),
                                          static_cast<int>(numberSize)) != possible.end());
  }

  const std::string id;
  const int callingCode;
  const bool mainCountryForCode;
  const bool sameMobileAndFixedLinePattern;
  const bool hasLeadingDigits;
  const std::string internationalPrefix;
  const std::string nationalPrefixForParsing;
  const std::string transformRule;
  // The general description's possible lengths in the metadata's order, and
  // those possible for local dialling only.
  const std::vector<int> generalLengths;
  const std::vector<int> generalLocalLengths;
  std::array<std::string, kPatterns> patterns;
  std::array<std::vector<int>, kDescriptions> lengths;

 private:
  std::optional<Compiled> Compile() const {
    // An empty number pattern matches nothing; empty leading digits, when
    // given, match every number, as in the library.
    std::array<std::optional<ValidatorDigitPattern>, kPatterns> parsed;
    std::array<const ValidatorDigitPattern*, kPatterns> automatonPatterns{};
    for (size_t i = 0; i < kPatterns; ++i) {
      const bool given = i == kLeadingDigits ? hasLeadingDigits : !patterns[i].empty();
      if (!given) continue;
      parsed[i] = ValidatorDigitPattern::Parse(patterns[i]);
      if (!parsed[i].has_value()) return std::nullopt;
      automatonPatterns[i] = &*parsed[i];
    }
    std::optional<ValidatorDigitAutomaton> numbers =
        ValidatorDigitAutomaton::Build(automatonPatterns, kMaxAutomatonStates);
    std::optional<ValidatorDigitPattern> international =
        ValidatorDigitPattern::Parse(internationalPrefix);
    // The library reads the lengths' first entry without checking.
    if (!numbers.has_value() || !international.has_value() || generalLengths.empty()) {
      return std::nullopt;
    }
    Compiled result{std::move(*numbers), std::move(*international), std::nullopt, std::nullopt};
    if (!nationalPrefixForParsing.empty()) {
      result.nationalPrefix = ValidatorDigitPattern::Parse(nationalPrefixForParsing);
      if (!result.nationalPrefix.has_value()) return std::nullopt;
      if (!transformRule.empty()) {
        result.transformRule = ReadRule(transformRule, result.nationalPrefix->GroupCount());
        if (!result.transformRule.has_value()) return std::nullopt;
      }
    }
    return result;
  }

  mutable std::once_flag compileOnce;
  mutable std::optional<Compiled> compiled;
};

// The reading of one number: the library's steps of Parse and
// GetNumberType, for the forms the matcher handles. Any step that needs a
// territory whose patterns cannot be compiled makes the reading unsure.
class ValidatorNumberMatcher::Reading {
 public:
  explicit Reading(const ValidatorNumberMatcher& matcher) : matcher(matcher) {}

  std::optional<ValidatorNumberMatch> Match(std::string_view number,
                                            std::string_view defaultRegion) {
    if (!ReadWritten(number)) return std::nullopt;
    home = matcher.RegionTerritory(defaultRegion);
    ValidatorNumberMatch match;
    match.parsed = Parse(match);
    if (match.parsed) Classify(match);
    if (unsure) return std::nullopt;
    return match;
  }

 private:
  using Compiled = Territory::Compiled;

  const Compiled* Ready(const Territory& territory) {
    const Compiled* compiled = territory.Ready();
    if (compiled == nullptr) unsure = true;
    return compiled;
  }

  // Takes the digits of the written number; false for a form not handled
  // here. The library drops what precedes the first digit or plus sign and
  // follows the last digit, and finds a number only in two digits alone or
  // in three or more among its separators.
  bool ReadWritten(std::string_view number) {
    size_t first = 0;
    size_t last = 0;
    for (size_t i = 0; i < number.size(); ++i) {
      const char c = number[i];
      if (c >= '0' && c <= '9') {
        if (written.View().size() == kMaxDigits) return false;
        if (written.View().empty()) first = i;
        last = i;
        written.Append(c);
      } else if (c == '+') {
        if (plus || !written.View().empty()) return false;
        plus = true;
      } else if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')' && c != '[' &&
                 c != ']') {
        return false;
      }
    }
    const size_t digits = written.View().size();
    viable = digits >= 3 || (digits == 2 && !plus && last == first + 1);
    return true;
  }

  // The library's ParseHelper: sets the calling code and national
  // significant number of a number that parses.
  bool Parse(ValidatorNumberMatch& match) {
    if (!viable || (home == nullptr && !plus)) return false;
    int callingCode = 0;
    Digits national;
    if (plus) {
      if (written.View().size() <= kMinNationalNumber) return false;
      if (!ExtractCallingCode(written.View(), callingCode, national)) {
        // The library tries once more as if the plus sign were not there.
        if (!FromDefaultRegion(written.View(), callingCode, national) || callingCode == 0) {
          return false;
        }
      }
    } else if (!FromDefaultRegion(written.View(), callingCode, national)) {
      return false;
    }
    const Territory* territory = home;
    if (callingCode != 0) {
      territory = matcher.TerritoriesOf(callingCode).front();
    } else {
      callingCode = home->callingCode;
    }
    const Compiled* compiled = Ready(*territory);
    if (compiled == nullptr || national.View().size() < kMinNationalNumber) return false;
    // The national prefix goes only when what remains has a possible length.
    Digits potential = national;
    StripNationalPrefix(*compiled, potential);
    const LengthCheck length = CheckLength(*territory, potential.View().size());
    if (length != LengthCheck::TooShort && length != LengthCheck::LocalOnly &&
        length != LengthCheck::InvalidLength) {
      national = potential;
    }
    const std::string_view nationalNumber = national.View();
    if (nationalNumber.size() < kMinNationalNumber ||
        nationalNumber.size() > ValidatorNumberMatch::kMaxNationalNumber) {
      return false;
    }
    match.callingCode = static_cast<uint16_t>(callingCode);
    std::copy(nationalNumber.begin(), nationalNumber.end(), match.nationalNumber.begin());
    match.nationalNumberSize = static_cast<uint8_t>(nationalNumber.size());
    return true;
  }

  // The library's MaybeExtractCountryCode for a number without a plus sign:
  // the default region's international prefix and a calling code after it,
  // or the default region's calling code written without one. False when
  // the number cannot parse; callingCode 0 when it has no calling code.
  bool FromDefaultRegion(std::string_view digits, int& callingCode, Digits& national) {
    callingCode = 0;
    national = Digits(digits);
    if (home == nullptr) return true;
    const Compiled* compiled = Ready(*home);
    if (compiled == nullptr) return false;
    const std::optional<ValidatorDigitPattern::PrefixMatch> prefix =
        compiled->internationalPrefix.MatchPrefix(digits);
    // Calling codes do not begin with 0: the prefix does not count then.
    if (prefix.has_value() && (prefix->length == digits.size() || digits[prefix->length] != '0')) {
      const std::string_view rest = digits.substr(prefix->length);
      return rest.size() > kMinNationalNumber && ExtractCallingCode(rest, callingCode, national);
    }
    const std::string homeCode = std::to_string(home->callingCode);
    if (digits.starts_with(homeCode)) {
      Digits potential(digits.substr(homeCode.size()));
      StripNationalPrefix(*compiled, potential);
      const bool wasNumber = IsGeneralMatch(*compiled, digits);
      if ((!wasNumber && IsGeneralMatch(*compiled, potential.View())) ||
          CheckLength(*home, digits.size()) == LengthCheck::TooLong) {
        callingCode = home->callingCode;
        national = potential;
      }
    }
    return true;
  }

  // The library's ExtractCountryCode: the calling code of one to three
  // digits the library knows that digits begin with.
  bool ExtractCallingCode(std::string_view digits, int& callingCode, Digits& national) const {
    if (digits.empty() || digits.front() == '0') return false;
    int code = 0;
    for (size_t size = 1; size <= 3 && size <= digits.size(); ++size) {
      code = code * 10 + (digits[size - 1] - '0');
      if (!matcher.TerritoriesOf(code).empty()) {
        callingCode = code;
        national = Digits(digits.substr(size));
        return true;
      }
    }
    return false;
  }

  // The library's MaybeStripNationalPrefixAndCarrierCode.
  void StripNationalPrefix(const Compiled& compiled, Digits& number) {
    const std::string_view digits = number.View();
    if (digits.empty() || !compiled.nationalPrefix.has_value()) return;
    const std::optional<ValidatorDigitPattern::PrefixMatch> prefix =
        compiled.nationalPrefix->MatchPrefix(digits);
    if (!prefix.has_value()) return;
    Digits stripped;
    if (Transforms(compiled, *prefix)) {
      if (!Transform(*compiled.transformRule, *prefix, digits, stripped)) return;
    } else {
      stripped = Digits(digits.substr(prefix->length));
    }
    // A number that was one in the general pattern stays one.
    if (IsGeneralMatch(compiled, digits) && !IsGeneralMatch(compiled, stripped.View())) return;
    number = stripped;
  }

  // Whether the national prefix is replaced by the territory's
  // transformation rule: when it has one and the prefix's match captured a
  // part of the number, in its second group when it has two (the first is a
  // carrier code).
  static bool Transforms(const Compiled& compiled,
                         const ValidatorDigitPattern::PrefixMatch& prefix) {
    const size_t groups = compiled.nationalPrefix->GroupCount();
    if (!compiled.transformRule.has_value() || groups == 0) return false;
    const ValidatorDigitPattern::Span captured = prefix.groups[groups >= 2 ? 2 : 1];
    return captured.Took() && captured.end > captured.begin;
  }

  // The number with the national prefix's match replaced by the rule; when
  // the result would not fit, the reading is unsure.
  bool Transform(const std::vector<RulePart>& rule,
                 const ValidatorDigitPattern::PrefixMatch& prefix, std::string_view digits,
                 Digits& result) {
    for (const RulePart& part : rule) {
      const ValidatorDigitPattern::Span span = prefix.groups[part.group];
      std::string_view text = part.digits;
      if (part.group != 0) {
        text = span.Took() ? digits.substr(static_cast<size_t>(span.begin),
                                           static_cast<size_t>(span.end - span.begin))
                           : std::string_view();
      }
      if (!result.Append(text)) {
        unsure = true;
        return false;
      }
    }
    if (result.Append(digits.substr(prefix.length))) return true;
    unsure = true;
    return false;
  }

  static bool IsGeneralMatch(const Compiled& compiled, std::string_view digits) {
    return (compiled.numbers.Run(digits).whole >> kGeneral & 1) != 0;
  }

  // The library's TestNumberLength for the general description, which reads
  // the first and the last of the possible lengths as their bounds.
  static LengthCheck CheckLength(const Territory& territory, size_t size) {
    const std::vector<int>& possible = territory.generalLengths;
    const std::vector<int>& local = territory.generalLocalLengths;
    const int length = static_cast<int>(size);
    if (possible.front() == -1) return LengthCheck::InvalidLength;
    if (std::find(local.begin(), local.end(), length) != local.end()) {
      return LengthCheck::LocalOnly;
    }
    if (possible.front() == length) return LengthCheck::Possible;
    if (possible.front() > length) return LengthCheck::TooShort;
    if (possible.back() < length) return LengthCheck::TooLong;
    return std::find(possible.begin() + 1, possible.end(), length) != possible.end()
               ? LengthCheck::Possible
               : LengthCheck::InvalidLength;
  }

  // The library's GetRegionCodeForNumber and GetNumberType.
  void Classify(ValidatorNumberMatch& match) {
    const std::string_view number = match.NationalSignificantNumber();
    const std::vector<const Territory*>& candidates = matcher.TerritoriesOf(match.callingCode);
    const Territory* region = candidates.size() == 1 ? candidates.front() : nullptr;
    for (size_t i = 0; region == nullptr && i < candidates.size(); ++i) {
      const Compiled* compiled = Ready(*candidates[i]);
      if (compiled == nullptr) return;
      const ValidatorDigitAutomaton::Matches matches = compiled->numbers.Run(number);
      if (candidates[i]->hasLeadingDigits
              ? (matches.prefix >> kLeadingDigits & 1) != 0
              : TypeOf(*candidates[i], matches, number.size()) != LineType::Unknown) {
        region = candidates[i];
      }
    }
    if (region == nullptr) return;
    const Compiled* compiled = Ready(*region);
    if (compiled == nullptr) return;
    match.lineType = TypeOf(*region, compiled->numbers.Run(number), number.size());
    if (match.IsValid() && region->id != kNonGeographicalRegion) {
      match.region = {region->id[0], region->id[1]};
    }
  }

  // The library's GetNumberTypeHelper.
  static LineType TypeOf(const Territory& territory,
                         const ValidatorDigitAutomaton::Matches& matches, size_t size) {
    if (!territory.Matches(kGeneral, matches, size)) return LineType::Unknown;
    for (const auto& [description, type] : kOutrightTypes) {
      if (territory.Matches(description, matches, size)) return type;
    }
    const bool same = territory.sameMobileAndFixedLinePattern;
    if (territory.Matches(kFixedLine, matches, size)) {
      return same || territory.Matches(kMobile, matches, size) ? LineType::FixedLineOrMobile
                                                               : LineType::FixedLine;
    }
    if (!same && territory.Matches(kMobile, matches, size)) return LineType::Mobile;
    return LineType::Unknown;
  }

  const ValidatorNumberMatcher& matcher;
  Digits written;
  bool plus = false;
  bool viable = false;
  const Territory* home = nullptr;
  bool unsure = false;
};

ValidatorNumberMatcher::ValidatorNumberMatcher()
    : regions(26 * 26, nullptr), byCallingCode(kCallingCodes) {
  PhoneMetadataCollection collection;
  const std::string_view metadata = ValidatorLibraryMetadata();
  if (!collection.ParseFromArray(metadata.data(), static_cast<int>(metadata.size()))) {
    return;
  }
  // As the library builds its maps: the first entry of a region code or of
  // a non-geographical calling code counts, and each calling code lists its
  // region codes with its main country first, the others in the metadata's
  // order.
  std::map<int, std::deque<std::string>> regionCodesOf;
  std::map<std::string, const Territory*> byRegionCode;
  std::map<int, const Territory*> nonGeographical;
  for (const PhoneMetadata& metadata : collection.metadata()) {
    if (metadata.id() == kUnknownRegion || metadata.country_code() <= 0 ||
        metadata.country_code() >= kCallingCodes) {
      continue;
    }
    territories.push_back(std::make_unique<Territory>(metadata));
    const Territory* territory = territories.back().get();
    if (territory->id == kNonGeographicalRegion) {
      nonGeographical.emplace(territory->callingCode, territory);
    } else {
      byRegionCode.emplace(territory->id, territory);
    }
    std::deque<std::string>& codes = regionCodesOf[territory->callingCode];
    if (territory->mainCountryForCode) {
      codes.push_front(territory->id);
    } else {
      codes.push_back(territory->id);
    }
  }
  for (const auto& [code, territory] : byRegionCode) {
    if (code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z') {
      regions[static_cast<size_t>((code[0] - 'A') * 26 + (code[1] - 'A'))] = territory;
    }
  }
  for (const auto& [callingCode, codes] : regionCodesOf) {
    for (const std::string& code : codes) {
      byCallingCode[static_cast<size_t>(callingCode)].push_back(
          code == kNonGeographicalRegion ? nonGeographical[callingCode] : byRegionCode[code]);
    }
  }
}

ValidatorNumberMatcher::~ValidatorNumberMatcher() = default;

const ValidatorNumberMatcher& ValidatorNumberMatcher::Instance() {
  static const ValidatorNumberMatcher matcher;
  return matcher;
}

std::optional<ValidatorNumberMatch> ValidatorNumberMatcher::Match(
    std::string_view number, std::string_view defaultRegion) const {
  return Reading(*this).Match(number, defaultRegion);
}

const ValidatorNumberMatcher::Territory* ValidatorNumberMatcher::RegionTerritory(
    std::string_view regionCode) const {
  if (regionCode.size() != 2 || regionCode[0] < 'A' || regionCode[0] > 'Z' || regionCode[1] < 'A' ||
      regionCode[1] > 'Z') {
    return nullptr;
  }
  return regions[static_cast<size_t>((regionCode[0] - 'A') * 26 + (regionCode[1] - 'A'))];
}

const std::vector<const ValidatorNumberMatcher::Territory*>& ValidatorNumberMatcher::TerritoriesOf(
    int callingCode) const {
  static const std::vector<const Territory*> none;
  if (callingCode <= 0 || callingCode >= kCallingCodes) return none;
  return byCallingCode[static_cast<size_t>(callingCode)];
}
