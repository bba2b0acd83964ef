#include "ValidatorOfflineCheck.h"

#include <dlfcn.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "FWException.h"
#include "FWFile.h"
#include "FWPlatform.h"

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

constexpr size_t kBlockSize = 1024;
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

// The geocoder module (see geocoder/ValidatorGeocoder.cpp), looked for
// beside the running program: where an installation puts it, or in the
// build tree's folder of modules beside the programs and test programs.
// The path is spelled out because a search by the program's run path does
// not survive the sanitizers' interception of dlopen.
void* LoadGeocoderModule() {
  const std::string folder = FWFile::DirectoryPart(FWPlatform::ExecutablePath(), FWFile::Separator);
  std::string tried;
  for (const char* place : {TARNWICK_GEOCODER_INSTALL_FOLDER, "modules/", "../modules/"}) {
    const std::string path = folder + place + TARNWICK_GEOCODER_MODULE;
    if (FWFile::IsMissing(path)) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) FW_THROW(FWEOperationFailed, "geocoder load", dlerror());
    return module;
  }
  FW_THROW(FWEOperationFailed, "geocoder load", "not found: " + tried);
}

// The English description of a valid number's location, from the geocoder
// module, which is loaded when a location is first asked for.
std::string Location(const PhoneNumber& number) {
  using Describe = void (*)(const PhoneNumber& number, std::string& location);
  static const Describe describe = [] {
    void* function = dlsym(LoadGeocoderModule(), "TarnwickDescribeNumber");
    if (function == nullptr) FW_THROW(FWEOperationFailed, "geocoder load", dlerror());
    return reinterpret_cast<Describe>(function);
  }();
  std::string location;
  describe(number, location);
  return location;
}

// The shared state of the threads of CheckAll: indexes are handed out in
// blocks, in order; every result goes to its own index.
class ParallelCheck {
 public:
  ParallelCheck(size_t count, const ValidatorOfflineCheck::Input& input)
      : input(input), results(count) {}

  // Runs the check on threadCount threads of its own and waits for them,
  // telling progress about every kProgressInterval. False when progress
  // cancelled it; rethrows the first failure of a thread.
  bool Run(unsigned threadCount, const ValidatorOfflineCheck::Progress& progress);

  std::vector<ValidatorOfflineResult> TakeResults() { return std::move(results); }

 private:
  void Work();
  void CheckBlock(size_t first);
  void Fail(std::exception_ptr exception);

  const ValidatorOfflineCheck::Input& input;
  std::vector<ValidatorOfflineResult> results;
  std::atomic<size_t> nextIndex{0};
  std::atomic<size_t> checked{0};
  std::atomic<bool> stopRequested{false};

  std::mutex lock;
  std::condition_variable finished;  // a thread ended
  unsigned running = 0;              // guarded by lock
  std::exception_ptr failure;        // guarded by lock
};

bool ParallelCheck::Run(unsigned threadCount, const ValidatorOfflineCheck::Progress& progress) {
  const size_t total = results.size();
  const size_t blocks = (total + kBlockSize - 1) / kBlockSize;
  threadCount = static_cast<unsigned>(std::min<size_t>(threadCount, std::max<size_t>(blocks, 1)));
  std::vector<std::thread> threads;
  threads.reserve(threadCount);
  {
    std::lock_guard<std::mutex> held(lock);
    running = threadCount;
  }
  for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back([this] { Work(); });

  bool cancelled = false;
  std::unique_lock<std::mutex> held(lock);
  while (!finished.wait_for(held, kProgressInterval, [this] { return running == 0; })) {
    if (cancelled || !progress) continue;
    held.unlock();
    cancelled = !progress(checked.load(), total);
    stopRequested = cancelled;
    held.lock();
  }
  held.unlock();
  for (std::thread& thread : threads) thread.join();

  if (failure) std::rethrow_exception(failure);
  if (cancelled) return false;
  return !progress || progress(total, total);
}

void ParallelCheck::Work() {
  try {
    while (!stopRequested) {
      const size_t first = nextIndex.fetch_add(kBlockSize);
      if (first >= results.size()) break;
      CheckBlock(first);
    }
  } catch (...) {
    Fail(std::current_exception());
  }
  std::lock_guard<std::mutex> held(lock);
  --running;
  finished.notify_one();
}

void ParallelCheck::CheckBlock(size_t first) {
  const size_t end = std::min(first + kBlockSize, results.size());
  for (size_t i = first; i < end; ++i) {
    const auto [number, countryCode] = input(i);
    results[i] = ValidatorOfflineCheck::Check(number, countryCode);
  }
  checked += end - first;
}

void ParallelCheck::Fail(std::exception_ptr exception) {
  stopRequested = true;
  std::lock_guard<std::mutex> held(lock);
  if (!failure) failure = exception;
}

}  // namespace

namespace ValidatorOfflineCheck {

ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode) {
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
  return result;
}

std::optional<std::vector<ValidatorOfflineResult>> CheckAll(size_t count, const Input& input,
                                                            const Progress& progress,
                                                            unsigned threadCount) {
  if (threadCount == 0) threadCount = std::max(1u, std::thread::hardware_concurrency());
  ParallelCheck check(count, input);
  if (!check.Run(threadCount, progress)) return std::nullopt;
  return check.TakeResults();
}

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
