// ValidatorOfflineLibrary: the phone-number library's side of the offline
// check: the library's own check of a number the matcher leaves to it, the
// result texts of a valid number, and the geocoder module that gives their
// locations.
#include "ValidatorOfflineLibrary.h"

#include <dlfcn.h>
#include <phonenumbers/phonenumberutil.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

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
// number. That holds at any length: the library's Parse sets no limit on
// its input (its headers declare none, and texts of 250 to 1,000 characters
// parse as their digits alone do). Any other text goes as it is.
std::string ParseableText(std::string_view number) {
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

// Loads the module from the first of places that exists into module and
// finds its function; null when it cannot, with reason saying why.
Describe LoadModule(const std::vector<std::string>& places, void*& module, std::string& reason) {
  for (const std::string& path : places) {
    if (FWFile::IsMissing(path)) continue;
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = "its geocoder module cannot be loaded: " + LoaderError();
      return nullptr;
    }
    void* function = dlsym(module, "TarnwickDescribeNumber");
    if (function == nullptr) {
      reason = "its geocoder module cannot be used: " + LoaderError();
      dlclose(module);
      module = nullptr;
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
      describe = LoadModule(path.empty() ? ModulePlacesBesideProgram() : std::vector{path}, module,
                            failure);
      lookedFor = true;
    }
    reason = failure;
    return describe;
  }

  void LookAt(const std::string& modulePath) {
    std::lock_guard<std::mutex> held(lock);
    path = modulePath;
    Unload();
  }

  void Release() {
    std::lock_guard<std::mutex> held(lock);
    Unload();
  }

 private:
  // Unloads the module, to be looked for again when next needed.
  void Unload() {
    if (module != nullptr) dlclose(module);
    lookedFor = false;
    module = nullptr;
    describe = nullptr;
    failure.clear();
  }

  std::mutex lock;
  std::string path;  // empty: the places beside the program; guarded by lock, as all below
  bool lookedFor = false;
  void* module = nullptr;  // loaded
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

}  // namespace

namespace ValidatorOfflineLibrary {

ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode,
                             uint32_t* callingCode, std::string* nationalSignificantNumber) {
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
  if (callingCode != nullptr) *callingCode = static_cast<uint32_t>(parsed.country_code());
  if (nationalSignificantNumber != nullptr) {
    Util().GetNationalSignificantNumber(parsed, nationalSignificantNumber);
  }
  return result;
}

}  // namespace ValidatorOfflineLibrary

namespace ValidatorOfflineCheck {

std::string UnavailableReason() {
  std::string reason;
  GeocoderModule::Instance().Function(reason);
  return reason;
}

void ReleaseGeocoderModule() { GeocoderModule::Instance().Release(); }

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
