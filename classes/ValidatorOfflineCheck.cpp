#include "ValidatorOfflineCheck.h"

#include <dlfcn.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>

#include "FWException.h"
#include "FWFile.h"
#include "FWPlatform.h"
#include "ValidatorNumberMatcher.h"
#include "ValidatorParallel.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRepeatedResults.h"

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;
using LineType = ValidatorOfflineResult::LineType;

namespace {

// The names of the line types, indexed by their codes, which are the
// library's own.
constexpr std::array<std::string_view, 12> kLineTypeNames = {
    "FIXED_LINE",  "MOBILE", "FIXED_LINE_OR_MOBILE", "TOLL_FREE", "PREMIUM_RATE",
    "SHARED_COST", "VOIP",   "PERSONAL_NUMBER",      "PAGER",     "UAN",
    "VOICEMAIL",   "UNKNOWN"};
static_assert(static_cast<int>(LineType::FixedLine) == PhoneNumberUtil::FIXED_LINE);
static_assert(static_cast<int>(LineType::Mobile) == PhoneNumberUtil::MOBILE);
static_assert(static_cast<int>(LineType::FixedLineOrMobile) ==
              PhoneNumberUtil::FIXED_LINE_OR_MOBILE);
static_assert(static_cast<int>(LineType::TollFree) == PhoneNumberUtil::TOLL_FREE);
static_assert(static_cast<int>(LineType::PremiumRate) == PhoneNumberUtil::PREMIUM_RATE);
static_assert(static_cast<int>(LineType::SharedCost) == PhoneNumberUtil::SHARED_COST);
static_assert(static_cast<int>(LineType::Voip) == PhoneNumberUtil::VOIP);
static_assert(static_cast<int>(LineType::PersonalNumber) == PhoneNumberUtil::PERSONAL_NUMBER);
static_assert(static_cast<int>(LineType::Pager) == PhoneNumberUtil::PAGER);
static_assert(static_cast<int>(LineType::Uan) == PhoneNumberUtil::UAN);
static_assert(static_cast<int>(LineType::Voicemail) == PhoneNumberUtil::VOICEMAIL);
static_assert(static_cast<int>(LineType::Unknown) == PhoneNumberUtil::UNKNOWN);
static_assert(kLineTypeNames.size() == PhoneNumberUtil::kMaxNumberType + 1);

// The library's region code for "no region": with it only numbers in
// international form parse.
constexpr char kNoRegion[] = "ZZ";
// The library refuses longer input as too long.
constexpr size_t kMaxParsedLength = 250;

constexpr std::chrono::milliseconds kProgressInterval{100};

const PhoneNumberUtil& Util() { return *PhoneNumberUtil::GetInstance(); }

// Whether the library knows the region with this alpha-2 code. Records hold
// upper-case codes for the countries they know and the text as read for
// others, and the library's codes are upper-case, so the match is exact.
bool IsKnownRegion(std::string_view code) {
  static const std::set<std::string, std::less<>> regions = [] {
    std::set<std::string> supported;
    Util().GetSupportedRegions(&supported);
    return std::set<std::string, std::less<>>(supported.begin(), supported.end());
  }();
  return regions.contains(code);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text handed to the library for a number. The library ignores spaces
// between digits, and one leading plus sign counts the same with or without
// spaces after it, so a text of only these characters goes without its
// spaces: the library then parses it about a third faster, to the same
// number. Any other text goes as it is.
std::string ParseableText(std::string_view number) {
  if (number.size() > kMaxParsedLength) return std::string(number);
  std::string text;
  text.reserve(number.size());
  for (char c : number) {
    if (IsDigit(c) || (c == '+' && text.empty())) {
      text.push_back(c);
    } else if (c != ' ') {
      return std::string(number);
    }
  }
  return text;
}

// Parses the number with the country code as the region of national numbers,
// when the library knows that region. True when it parses and is a valid
// number of the region it belongs to by its calling code. For a number in
// international form that region may differ from the country code, and the
// number still counts as valid: the country column says where a list's
// national numbers belong, while a number with its calling code says that
// itself.
bool ParseValid(std::string_view number, std::string_view countryCode, PhoneNumber& parsed) {
  const std::string region(IsKnownRegion(countryCode) ? countryCode : kNoRegion);
  return Util().Parse(ParseableText(number), region, &parsed) ==
             PhoneNumberUtil::NO_PARSING_ERROR &&
         Util().IsValidNumber(parsed);
}

// The geocoder module (see geocoder/ValidatorGeocoder.cpp): its function
// describing a valid number's location in English.
using Describe = void (*)(const PhoneNumber& number, std::string& location);

// The places the module is looked for beside the running program: where an
// installation puts it, or the build tree's folder of modules beside the
// programs and test programs. The paths are spelled out because a search by
// the program's run path does not survive the sanitizers' interception of
// dlopen.
std::vector<std::string> ModulePlacesBesideProgram() {
  const std::filesystem::path folder =
      FWFile::DirectoryPart(FWPlatform::ExecutablePath(), FWFile::Separator);
  std::vector<std::string> places;
  for (const char* place : {TARNWICK_GEOCODER_INSTALL_FOLDER, "modules/", "../modules/"}) {
    places.push_back((folder / place / TARNWICK_GEOCODER_MODULE).lexically_normal().string());
  }
  return places;
}

std::string LoaderError() {
  const char* error = dlerror();
  return error != nullptr ? error : "no reason given";
}

// Loads the module from the first of places that exists and finds its
// function; null when it cannot, with reason saying why.
Describe LoadModule(const std::vector<std::string>& places, std::string& reason) {
  for (const std::string& path : places) {
    if (FWFile::IsMissing(path)) continue;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = "its geocoder module cannot be loaded: " + LoaderError();
      return nullptr;
    }
    void* function = dlsym(module, "TarnwickDescribeNumber");
    if (function == nullptr) {
      reason = "its geocoder module cannot be used: " + LoaderError();
      dlclose(module);
      return nullptr;
    }
    return reinterpret_cast<Describe>(function);
  }
  reason = "its geocoder module is missing (not found at ";
  for (size_t i = 0; i < places.size(); ++i) {
    reason += (i == 0 ? "" : i + 1 < places.size() ? ", " : " or ") + places[i];
  }
  reason += ")";
  return nullptr;
}

// The geocoder module of the process, looked for when it is first needed and
// then kept: a module that cannot be loaded is not tried again until the
// place it is looked for changes.
class GeocoderModule {
 public:
  static GeocoderModule& Instance() {
    static GeocoderModule module;
    return module;
  }

  // The module's function; null when it cannot be loaded, with reason
  // saying why.
  Describe Function(std::string& reason) {
    std::lock_guard<std::mutex> held(lock);
    if (!lookedFor) {
      describe =
          LoadModule(path.empty() ? ModulePlacesBesideProgram() : std::vector{path}, failure);
      lookedFor = true;
    }
    reason = failure;
    return describe;
  }

  void LookAt(const std::string& modulePath) {
    std::lock_guard<std::mutex> held(lock);
    path = modulePath;
    lookedFor = false;
    describe = nullptr;
    failure.clear();
  }

 private:
  std::mutex lock;
  std::string path;  // empty: the places beside the program; guarded by lock, as all below
  bool lookedFor = false;
  Describe describe = nullptr;
  std::string failure;  // why describe is null
};

// The English description of a valid number's location, from the geocoder
// module.
std::string Location(const PhoneNumber& number) {
  std::string reason;
  const Describe describe = GeocoderModule::Instance().Function(reason);
  if (describe == nullptr) FW_THROW(FWEOperationFailed, "geocoder load", reason);
  std::string location;
  describe(number, location);
  return location;
}

// The library's check of a number that the matcher leaves to it; e164, when
// given, gets a valid number's E.164 form.
ValidatorOfflineResult LibraryCheck(std::string_view number, std::string_view countryCode,
                                    std::string* e164) {
  ValidatorOfflineResult result;
  result.state = ValidatorOfflineResult::State::Invalid;
  PhoneNumber parsed;
  const std::string region(IsKnownRegion(countryCode) ? countryCode : kNoRegion);
  if (Util().Parse(ParseableText(number), region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) {
    return result;
  }
  // The library counts a number valid exactly when its type in the region of
  // its calling code is known, so the type alone answers both questions.
  const PhoneNumberUtil::PhoneNumberType type = Util().GetNumberType(parsed);
  if (type == PhoneNumberUtil::UNKNOWN) return result;
  result.state = ValidatorOfflineResult::State::Valid;
  result.lineType = static_cast<LineType>(type);
  std::string numberRegion;
  Util().GetRegionCodeForNumber(parsed, &numberRegion);
  if (numberRegion.size() == 2) result.region = {numberRegion[0], numberRegion[1]};
  if (e164 != nullptr) {
    std::string nationalNumber;
    Util().GetNationalSignificantNumber(parsed, &nationalNumber);
    *e164 = '+' + std::to_string(parsed.country_code()) + nationalNumber;
  }
  return result;
}

ValidatorOfflineResult ResultOf(const ValidatorNumberMatch& match) {
  ValidatorOfflineResult result;
  result.state = match.IsValid() ? ValidatorOfflineResult::State::Valid
                                 : ValidatorOfflineResult::State::Invalid;
  if (match.IsValid()) {
    result.lineType = match.lineType;
    result.region = match.region;
  }
  return result;
}

// Check, with a valid number's E.164 form in e164 when that is given, from
// the calling code and national significant number the check found.
ValidatorOfflineResult CheckNumber(std::string_view number, std::string_view countryCode,
                                   std::string* e164) {
  const std::optional<ValidatorNumberMatch> match =
      ValidatorNumberMatcher::Instance().Match(number, countryCode);
  if (!match.has_value()) return LibraryCheck(number, countryCode, e164);
  if (e164 != nullptr && match->IsValid()) {
    *e164 = '+' + std::to_string(match->callingCode);
    e164->append(match->NationalSignificantNumber());
  }
  return ResultOf(*match);
}

// A valid number of a list as E.164 text, by the index of its record.
using NumberKeys = std::vector<std::pair<uint32_t, std::string>>;

// The records whose number is valid and, with the same locale, that of an
// earlier record, written another way; keys are those of the blocks of
// records in list order. Only UNKNOWN records are answered: the others keep
// their status. The numbers seen are kept in an open-addressing table of
// pointers to the keys, which holds no copies.
std::vector<uint32_t> SameNumbersOf(const std::vector<ValidatorPhoneNumber>& records,
                                    const std::vector<NumberKeys>& keys) {
  using Key = std::pair<uint32_t, std::string>;
  size_t count = 0;
  for (const NumberKeys& block : keys) count += block.size();
  size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  std::vector<const Key*> seen(capacity, nullptr);
  const auto hashOf = [&records](const Key& key) {
    return std::hash<std::string_view>()(key.second) * 31 +
           std::hash<std::string_view>()(records[key.first].Locale());
  };
  std::vector<uint32_t> sameNumbers;
  for (const NumberKeys& block : keys) {
    for (const Key& key : block) {
      const ValidatorPhoneNumber& record = records[key.first];
      size_t slot = hashOf(key) & (capacity - 1);
      while (seen[slot] != nullptr && (seen[slot]->second != key.second ||
                                       records[seen[slot]->first].Locale() != record.Locale())) {
        slot = (slot + 1) & (capacity - 1);
      }
      if (seen[slot] == nullptr) {
        seen[slot] = &key;
      } else if (record.status == ValidatorPhoneNumber::kStatusUnknown) {
        sameNumbers.push_back(key.first);
      }
    }
  }
  return sameNumbers;
}

// The results of a list's numbers, checked block by block on several
// threads, with the progress told on the calling thread.
class ListCheck {
 public:
  static constexpr size_t kBlockSize = 1024;
  static constexpr bool kParallel = true;
  static constexpr bool kInOrder = false;

  ListCheck(size_t count, const ValidatorOfflineCheck::Progress& progress, unsigned threadCount)
      : count(count), progress(progress), threadCount(threadCount) {}

  size_t BlockCount() const { return (count + kBlockSize - 1) / kBlockSize; }
  size_t BlockSize(size_t block) const { return std::min(kBlockSize, count - block * kBlockSize); }
  std::vector<uint32_t> AllBlocks() const {
    std::vector<uint32_t> blocks(BlockCount());
    for (size_t block = 0; block < blocks.size(); ++block)
      blocks[block] = static_cast<uint32_t>(block);
    return blocks;
  }

  // Calls visit(first, end) for the indexes of each of the blocks, on the
  // machine's cores or on one thread in the blocks' order; visit answers how
  // many numbers it checked. False when the progress cancelled.
  bool Run(const std::vector<uint32_t>& blocks, bool parallel,
           const std::function<size_t(size_t first, size_t end)>& visit) {
    const auto runBlock = [&](size_t part, size_t) {
      const size_t first = blocks[part] * kBlockSize;
      checked += visit(first, first + BlockSize(blocks[part]));
    };
    const size_t workers = parallel ? ValidatorParallel::Workers(blocks.size(), threadCount) : 1;
    return ValidatorParallel::ForWatched(
        blocks.size(), workers, runBlock, [this] { return Tell(); }, kProgressInterval);
  }

  bool Tell() const { return !progress || progress(checked.load(), count); }

  unsigned ThreadCount() const { return threadCount; }

 private:
  const size_t count;
  const ValidatorOfflineCheck::Progress& progress;
  const unsigned threadCount;
  std::atomic<size_t> checked{0};
};

}  // namespace

ValidatorOfflineResults::ValidatorOfflineResults() = default;

// The results come zeroed from calloc, which takes a big block straight from
// the system, whose pages are zero until first written: the pages of
// records that repeat others are never touched.
ValidatorOfflineResults::ValidatorOfflineResults(size_t count)
    : count(count),
      own(static_cast<ValidatorOfflineResult*>(
          std::calloc(count, sizeof(ValidatorOfflineResult)))) {
  static_assert(static_cast<int>(ValidatorOfflineResult::State::NotChecked) == 0);
  if (count > 0 && own == nullptr) throw std::bad_alloc();
}

ValidatorOfflineResults::ValidatorOfflineResults(ValidatorOfflineResults&& other) noexcept =
    default;
ValidatorOfflineResults& ValidatorOfflineResults::operator=(
    ValidatorOfflineResults&& other) noexcept = default;
ValidatorOfflineResults::~ValidatorOfflineResults() = default;

void ValidatorOfflineResults::Free::operator()(ValidatorOfflineResult* results) const {
  std::free(results);
}

void ValidatorOfflineResults::SetRepeats(std::unique_ptr<const ValidatorRepeatedResults> repeated) {
  repeats = std::move(repeated);
}

ValidatorOfflineResult ValidatorOfflineResults::Of(const std::vector<ValidatorPhoneNumber>& records,
                                                   size_t index) const {
  if (index >= count || index >= records.size()) return {};
  if (own[index].IsChecked()) return own[index];
  // A repeat: the result of its entry, or, when the table is unsure, its own.
  const ValidatorPhoneNumber& record = records[index];
  if (repeats != nullptr) {
    if (const std::optional<ValidatorOfflineResult> repeated = repeats->Find(record)) {
      return *repeated;
    }
  }
  return ValidatorOfflineCheck::Check(record.Number(), record.CountryCode());
}

namespace ValidatorOfflineCheck {

ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode) {
  return CheckNumber(number, countryCode, nullptr);
}

std::optional<std::vector<ValidatorOfflineResult>> CheckAll(size_t count, const Input& input,
                                                            const Progress& progress,
                                                            unsigned threadCount) {
  ListCheck check(count, progress, threadCount);
  // Many results are fresh memory, readied in parallel.
  std::vector<ValidatorOfflineResult> results;
  results.reserve(count);
  ValidatorParallel::PrepareMemory(results.data(), count * sizeof(ValidatorOfflineResult),
                                   ValidatorParallel::Workers(check.BlockCount(), threadCount));
  results.resize(count);
  const bool done =
      check.Run(check.AllBlocks(), ListCheck::kParallel, [&](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
          const auto [number, countryCode] = input(i);
          results[i] = Check(number, countryCode);
        }
        return end - first;
      });
  if (!done || !check.Tell()) return std::nullopt;
  return results;
}

std::optional<ValidatorOfflineCheckedList> CheckRecords(
    const std::vector<ValidatorPhoneNumber>& records, const ValidatorRecordSet& firsts,
    const Progress& progress, unsigned threadCount, SameNumbers sameNumbers) {
  ListCheck check(records.size(), progress, threadCount);
  ValidatorOfflineCheckedList checked;
  ValidatorOfflineResults& results = checked.results;
  results = ValidatorOfflineResults(records.size());
  // The E.164 forms of the valid numbers of each block, when asked for. A
  // repeat has the number of the record it repeats, so only the first
  // records are needed.
  std::vector<NumberKeys> keys(sameNumbers == SameNumbers::Find ? check.BlockCount() : 0);
  // Only the first records are checked; a block's repeats count as done.
  bool done = check.Run(check.AllBlocks(), ListCheck::kParallel, [&](size_t first, size_t end) {
    NumberKeys* blockKeys = keys.empty() ? nullptr : &keys[first / ListCheck::kBlockSize];
    std::string e164;
    firsts.ForEachIn(first, end, [&](size_t i) {
      const ValidatorPhoneNumber& record = records[i];
      e164.clear();
      results.Set(i, CheckNumber(record.Number(), record.CountryCode(),
                                 blockKeys != nullptr ? &e164 : nullptr));
      if (!e164.empty()) blockKeys->emplace_back(static_cast<uint32_t>(i), e164);
    });
    return end - first;
  });
  const size_t firstCount = firsts.CountIn(0, records.size());
  const size_t repeats = records.size() - firstCount;
  if (done && repeats > 0) {
    // The table holds the smaller side: the first records' results, or the
    // entries of the repeats, filled in from their first records then.
    auto table = std::make_unique<ValidatorRepeatedResults>(std::min(firstCount, repeats));
    const auto putFirsts = [&](const auto& put) {
      return [&records, &firsts, &results, put](size_t first, size_t end) {
        firsts.ForEachIn(first, end, [&](size_t i) { put(records[i], results.Of(records, i)); });
        return size_t{0};
      };
    };
    if (firstCount <= repeats) {
      done = check.Run(check.AllBlocks(), ListCheck::kInOrder,
                       putFirsts([&table](const ValidatorPhoneNumber& record,
                                          const ValidatorOfflineResult& result) {
                         table->Put(record, result);
                       }));
    } else {
      done = check.Run(check.AllBlocks(), ListCheck::kInOrder, [&](size_t first, size_t end) {
        firsts.ForEachNotIn(first, end, [&](size_t i) { table->Expect(records[i]); });
        return size_t{0};
      });
      done = done && check.Run(check.AllBlocks(), ListCheck::kInOrder,
                               putFirsts([&table](const ValidatorPhoneNumber& record,
                                                  const ValidatorOfflineResult& result) {
                                 table->Fill(record, result);
                               }));
    }
    results.SetRepeats(std::move(table));
  }
  if (!done || !check.Tell()) return std::nullopt;
  if (sameNumbers == SameNumbers::Find) checked.sameNumbers = SameNumbersOf(records, keys);
  return checked;
}

std::string UnavailableReason() {
  std::string reason;
  GeocoderModule::Instance().Function(reason);
  return reason;
}

void SetGeocoderModulePath(const std::string& path) { GeocoderModule::Instance().LookAt(path); }

std::string_view LineTypeName(LineType type) {
  const size_t code = static_cast<size_t>(type);
  return code < kLineTypeNames.size() ? kLineTypeNames[code] : kLineTypeNames.back();
}

std::string RegionCode(const ValidatorOfflineResult& result) {
  if (!result.IsValid()) return {};
  if (result.region[0] == 0) return PhoneNumberUtil::kRegionCodeForNonGeoEntity;
  return std::string(result.region.data(), result.region.size());
}

ValidatorOfflineTexts Texts(std::string_view number, std::string_view countryCode,
                            const ValidatorOfflineResult& result) {
  PhoneNumber parsed;
  if (!result.IsValid() || !ParseValid(number, countryCode, parsed)) return {};
  ValidatorOfflineTexts texts;
  texts.lineType = LineTypeName(result.lineType);
  Util().Format(parsed, PhoneNumberUtil::NATIONAL, &texts.nationalFormat);
  Util().Format(parsed, PhoneNumberUtil::INTERNATIONAL, &texts.internationalFormat);
  texts.region = RegionCode(result);
  texts.location = Location(parsed);
  return texts;
}

std::string_view LibraryVersion() { return TARNWICK_PHONENUMBER_VERSION; }

}  // namespace ValidatorOfflineCheck
