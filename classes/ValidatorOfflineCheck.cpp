#include "ValidatorOfflineCheck.h"

#include <dlfcn.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <numeric>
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

// A valid number of a record in E.164 form, as integers, with the record's
// locale and index. Calling codes are prefix-free, so two numbers have the
// same E.164 text exactly when their calling codes and national significant
// numbers (as digits, leading zeros included) are the same. A key holds what
// comparing needs, so that comparing two does not read their records, which
// lie far apart in a big list, but for locales longer than eight bytes. Left
// uninitialised by default, so that an array of many is not written before
// it is filled; kept small, since a list has as many as numbers.
struct NumberKey {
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
  static NumberKey Of(uint32_t callingCode, std::string_view nationalSignificantNumber) {
    NumberKey key{};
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
  bool SameEntry(const NumberKey& other, const std::vector<ValidatorPhoneNumber>& records) const {
    return nationalNumber == other.nationalNumber && callingCode == other.callingCode &&
           localeSize == other.localeSize && locale == other.locale &&
           (localeSize <= sizeof locale ||
            records[record].Locale() == records[other.record].Locale());
  }

 private:
  static constexpr int kSizeShift = 58;  // 10^17 < 2^57
};
static_assert(sizeof(NumberKey) == 24);
static_assert(ValidatorPhoneNumber::kMaxLocaleBytes <= UINT8_MAX);

// The library's check of a number that the matcher leaves to it; key, when
// given, gets a valid number's E.164 form.
ValidatorOfflineResult LibraryCheck(std::string_view number, std::string_view countryCode,
                                    NumberKey* key) {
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
  if (key != nullptr) {
    std::string nationalNumber;
    Util().GetNationalSignificantNumber(parsed, &nationalNumber);
    *key = NumberKey::Of(static_cast<uint32_t>(parsed.country_code()), nationalNumber);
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

// Check, with a valid number's E.164 form in key when that is given, from
// the calling code and national significant number the check found.
ValidatorOfflineResult CheckNumber(std::string_view number, std::string_view countryCode,
                                   NumberKey* key) {
  const std::optional<ValidatorNumberMatch> match =
      ValidatorNumberMatcher::Instance().Match(number, countryCode);
  if (!match.has_value()) return LibraryCheck(number, countryCode, key);
  if (key != nullptr && match->IsValid()) {
    *key = NumberKey::Of(match->callingCode, match->NationalSignificantNumber());
  }
  return ResultOf(*match);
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

// The valid numbers of a list's first records, in list order, as the check
// finds them block by block on several threads: each block of records has
// room for a number per first record it holds, in one array readied up
// front.
class ListNumbers {
 public:
  ListNumbers(const ValidatorRecordSet& firsts, const ListCheck& check)
      : starts(check.BlockCount() + 1), counts(check.BlockCount()) {
    for (size_t block = 0; block < counts.size(); ++block) {
      const size_t first = block * ListCheck::kBlockSize;
      starts[block + 1] = starts[block] + firsts.CountIn(first, first + check.BlockSize(block));
    }
    keys = std::make_unique_for_overwrite<NumberKey[]>(starts.back());
    ValidatorParallel::PrepareMemory(
        keys.get(), starts.back() * sizeof(NumberKey),
        ValidatorParallel::Workers(counts.size(), check.ThreadCount()));
  }

  // The room for the numbers of the block of records at first, which one
  // thread fills from its start and then tells how many it wrote (Filled).
  NumberKey* RoomOf(size_t first) { return keys.get() + starts[first / ListCheck::kBlockSize]; }
  void Filled(size_t first, size_t count) {
    counts[first / ListCheck::kBlockSize] = static_cast<uint32_t>(count);
  }
  // Calls visit(begin, end) for the indexes of the numbers of each block of
  // records, in list order.
  template <typename Visit>
  void ForEachBlock(Visit visit) const {
    for (size_t block = 0; block < counts.size(); ++block) {
      visit(starts[block], starts[block] + counts[block]);
    }
  }
  const NumberKey& At(size_t index) const { return keys[index]; }
  size_t Count() const { return std::accumulate(counts.begin(), counts.end(), size_t{0}); }

 private:
  std::vector<size_t> starts;  // of the blocks' room in keys
  std::vector<uint32_t> counts;
  std::unique_ptr<NumberKey[]> keys;
};

// The records whose number is valid and, with the same locale, that of an
// earlier record, written another way, from the numbers of the list's first
// records. Only UNKNOWN records are answered: the others keep their status.
// The numbers are walked in list order with an open-addressing table, whose
// slot holds a number's hash and where its key is: the keys are compared
// only for the same hash. Once stop turns true the walk ends early, with
// part of the answer.
std::vector<uint32_t> SameNumbersOf(const std::vector<ValidatorPhoneNumber>& records,
                                    const ListNumbers& numbers, const std::atomic<bool>& stop) {
  struct Slot {
    uint32_t hash;
    uint32_t key;  // 1 + the index of the key; 0: free
  };
  // The table at most two thirds full.
  const size_t count = numbers.Count();
  const size_t capacity = std::bit_ceil(std::max<size_t>(16, count + count / 2));
  const size_t mask = capacity - 1;
  std::vector<Slot> seen(capacity, Slot{0, 0});
  std::vector<uint32_t> sameNumbers;
  // The slots are fetched a few numbers ahead of their turn.
  constexpr size_t kAhead = 8;
  numbers.ForEachBlock([&](size_t begin, size_t end) {
    if (stop) return;
    for (size_t index = begin; index < end; ++index) {
      if (index + kAhead < end) __builtin_prefetch(&seen[numbers.At(index + kAhead).Hash() & mask]);
      const NumberKey& key = numbers.At(index);
      const uint32_t hash = key.Hash();
      size_t slot = hash & mask;
      for (; seen[slot].key != 0; slot = (slot + 1) & mask) {
        if (seen[slot].hash == hash && numbers.At(seen[slot].key - 1).SameEntry(key, records)) {
          break;
        }
      }
      if (seen[slot].key == 0) {
        seen[slot] = {hash, static_cast<uint32_t>(index + 1)};
      } else if (key.unknown) {
        sameNumbers.push_back(key.record);
      }
    }
  });
  return sameNumbers;
}

// Gives results the table from which a repeat's result is found: the smaller
// side, the first records' results or the entries of the repeats, filled in
// from their first records then. Runs on one thread, in list order; false
// when the progress cancelled.
bool FillRepeatedResults(const std::vector<ValidatorPhoneNumber>& records,
                         const ValidatorRecordSet& firsts, size_t firstCount, ListCheck& check,
                         ValidatorOfflineResults& results) {
  const size_t repeats = records.size() - firstCount;
  auto table = std::make_unique<ValidatorRepeatedResults>(std::min(firstCount, repeats));
  const auto eachFirst = [&firsts](const auto& take) {
    return [&firsts, take](size_t first, size_t end) {
      firsts.ForEachIn(first, end, take);
      return size_t{0};
    };
  };
  bool done = false;
  if (firstCount <= repeats) {
    done = check.Run(check.AllBlocks(), ListCheck::kInOrder,
                     eachFirst([&](size_t i) { table->Put(records[i], results.Of(records, i)); }));
  } else {
    done = check.Run(check.AllBlocks(), ListCheck::kInOrder, [&](size_t first, size_t end) {
      firsts.ForEachNotIn(first, end, [&](size_t i) { table->Expect(records[i]); });
      return size_t{0};
    });
    done = done && check.Run(check.AllBlocks(), ListCheck::kInOrder, eachFirst([&](size_t i) {
                               table->Fill(records[i], results.Of(records, i));
                             }));
  }
  results.SetRepeats(std::move(table));
  return done;
}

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
  // The E.164 forms of the valid numbers, when asked for. A repeat has the
  // number of the record it repeats, so only the first records are needed.
  std::optional<ListNumbers> numbers;
  if (sameNumbers == SameNumbers::Find) numbers.emplace(firsts, check);
  // Only the first records are checked; a block's repeats count as done.
  bool done = check.Run(check.AllBlocks(), ListCheck::kParallel, [&](size_t first, size_t end) {
    NumberKey* room = numbers.has_value() ? numbers->RoomOf(first) : nullptr;
    size_t found = 0;
    firsts.ForEachIn(first, end, [&](size_t i) {
      const ValidatorPhoneNumber& record = records[i];
      NumberKey key{};
      results.Set(
          i, CheckNumber(record.Number(), record.CountryCode(), room != nullptr ? &key : nullptr));
      if (key.IsNumber()) {
        key.OfRecord(record, static_cast<uint32_t>(i));
        room[found++] = key;
      }
    });
    if (room != nullptr) numbers->Filled(first, found);
    return end - first;
  });
  if (!done) return std::nullopt;
  const size_t firstCount = firsts.CountIn(0, records.size());
  const auto fillRepeats = [&] {
    return firstCount == records.size() ||
           FillRepeatedResults(records, firsts, firstCount, check, results);
  };
  if (!numbers.has_value()) {
    done = fillRepeats();
  } else if (firstCount == records.size()) {
    checked.sameNumbers = SameNumbersOf(records, *numbers, std::atomic<bool>{false});
  } else {
    // The repeats' table is filled on one thread: the same numbers are found
    // on another core meanwhile.
    done = ValidatorParallel::Beside(fillRepeats, [&](const std::atomic<bool>& stop) {
      checked.sameNumbers = SameNumbersOf(records, *numbers, stop);
    });
  }
  if (!done || !check.Tell()) return std::nullopt;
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
