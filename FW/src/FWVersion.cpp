/*
 * Builds the program's product-information variables once per process and runs the update check
 * against them. The constructor sets defaults, overlays the compiled-in build data, records the
 * operating-system name and start time, and lets an optional product hook add entries. Instance
 * builds that object lazily with whatever hook SetProductHook stored by then. BuildUpdateURL turns
 * the variables and the days since start into request parameters, and RunUpdateCheck fetches that
 * URL, checks the HTTP answer and splits its body into version and text.
 */
#include "FWVersion.h"

#include <sys/utsname.h>

#include <atomic>
#include <charconv>
#include <ctime>

#include "FWException.h"
#include "FWHTTPSocket.h"
#include "FWSocket.h"
#include "FWStringUtils.h"
#include "FWURL.h"

namespace {

constexpr char kUnset[] = "UNSET";
constexpr int64_t kSecondsPerDay = 86400;

// Read only when Instance first builds its object; a hook stored after that has no effect on it.
std::atomic<FWVersion::ProductHook> productHook{nullptr};

// Turns a compiled-in string into an optional, an empty one into nullopt, so that
// ReadVersionResource leaves "UNSET" in its variable.
std::optional<std::string> Present(const char* value) {
  if (value[0] == '\0') return std::nullopt;
  return std::string(value);
}

// Reads a decimal number at the start of text and moves past it.
bool ReadNumber(std::string_view& text, int& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // On failure (no leading digit, or a value too large for int) text is left as it was; on success
  // it starts right after the last digit.
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

FWVersionData FWVersionData::Compiled() {
  FWVersionData data;
  data.fileName = Present(TARNWICK_FILE_NAME);
  data.fileVersion = Present(TARNWICK_FILE_VERSION);
  data.productName = Present(TARNWICK_PRODUCT_NAME);
  data.productVersion = Present(TARNWICK_PRODUCT_VERSION);
  data.legalCopyright = Present(TARNWICK_LEGAL_COPYRIGHT);
  data.debug = TARNWICK_DEBUG_BUILD != 0;
  data.prerelease = TARNWICK_PRERELEASE_BUILD != 0;
  return data;
}

FWVersion::FWVersion(const FWVersionData& data, ProductHook hook) {
  for (const char* name :
       {"ProductVersion", "ProductName", "LegalCopyright", "FileVersion", "FileName"}) {
    Value(name) = kUnset;
  }
  // Status starts empty, so a build that is neither debug nor pre-release shows no status text.
  Value("Status").clear();
  ReadVersionResource(data);
  const std::string operatingSystem = OperatingSystemName();
  startTime = static_cast<int64_t>(std::time(nullptr));
  if (hook != nullptr) hook(*this);
  // Assigned after the hook, so a value the hook stores under OSVersion is overwritten here.
  Value("OSVersion") = operatingSystem;
}

FWVersion& FWVersion::Instance() {
  // A function-local static, built exactly once on the first call, with the hook registered by
  // then.
  static FWVersion instance(FWVersionData::Compiled(), productHook.load());
  return instance;
}

void FWVersion::SetProductHook(ProductHook hook) { productHook.store(hook); }

void FWVersion::ReadVersionResource(const FWVersionData& data) {
  if (data.fileName) Value("FileName") = *data.fileName;
  if (data.fileVersion) Value("FileVersion") = *data.fileVersion;
  if (data.productName) Value("ProductName") = *data.productName;
  if (data.productVersion) Value("ProductVersion") = "V" + *data.productVersion;
  if (data.legalCopyright) Value("LegalCopyright") = *data.legalCopyright;
  std::string& status = Value("Status");
  if (data.debug) status = "D";
  // Both flags give "D (beta)"; a pre-release alone gives " (beta)" with its leading space.
  if (data.prerelease) status += " (beta)";
}

std::string FWVersion::LinuxName(std::string_view kernelRelease) {
  int major = 0;
  int minor = 0;
  // "5.15.0" gives major 5, then ".15.0" starts with '.', minor 15, so "Linux 5.15"; a bare "6"
  // fails the '.' test and gives "Linux".
  if (!ReadNumber(kernelRelease, major) || !kernelRelease.starts_with('.')) return "Linux";
  kernelRelease.remove_prefix(1);
  if (!ReadNumber(kernelRelease, minor)) return "Linux";
  return "Linux " + FWStringUtils::Format("%d.%02d", major, minor);
}

std::string FWVersion::OperatingSystemName() {
  struct utsname system = {};
  // The empty release fails the first ReadNumber, so a failed uname names the system plain
  // "Linux".
  if (uname(&system) != 0) return LinuxName({});
  return LinuxName(system.release);
}

std::string FWVersion::BuildUpdateURL(const std::string& suffix) const {
  FWURL url(Lookup("UpdateURL").second);
  FWURL::Parameters parameters;
  // Parameters already in UpdateURL's query are read first, so the four set below replace
  // same-named ones and the rest are kept.
  url.QueryMap(parameters);
  // Whole days by integer division: 200000 seconds after startTime gives 2, whether startTime came
  // from the constructor or SetStartTime.
  const int64_t daysRunning =
      (static_cast<int64_t>(std::time(nullptr)) - startTime) / kSecondsPerDay;
  parameters["application"] = Lookup("FileName").second;
  parameters["daysrunning"] = std::to_string(daysRunning);
  parameters["os"] = Lookup("OSVersion").second;
  parameters["version"] = Lookup("FileVersion").second;
  url.SetQueryMap(parameters);
  return url.ToString() + suffix;
}

FWUpdateAnswer FWVersion::RunUpdateCheck(const std::string& suffix, const std::string& proxy,
                                         int timeout) const {
  FWSocketSystem::Instance();
  const std::string answer = HttpGet(BuildUpdateURL(suffix), proxy, kUpdateInputLimit, timeout);
  FWHTTPMessage response;
  response.Parse(answer);
  // An answer that stops before its header block is complete (an empty one
  // too) has no body, so it fails like an answer with an empty body.
  if (!response.headersComplete) FW_THROW(FWEProtocolError, "update check failed");
  if (response.parseError || !response.StatusIsNumber()) {
    FW_THROW(FWEProtocolError, "HTTP header error");
  }
  const int status = response.StatusCode();
  // Only 2xx statuses pass; a 304 or a 404 throws with its reason phrase.
  if (status < 200 || status > 299) {
    FW_THROW(FWEProtocolError, FWHTTPMessage::Printable(response.ReasonPhrase()));
  }
  if (response.HasTransferCoding()) {
    FW_THROW(FWEProtocolError, "unsupported Transfer-Encoding: " +
                                   FWHTTPMessage::Printable(response.Header("Transfer-Encoding")));
  }
  const std::string body = response.DecodedBody();
  // Splits at the first ':', so the body "2.1:<p>Version 2.1: notes</p>" gives version "2.1" and a
  // text that keeps its later colons.
  const size_t colon = body.find(':');
  if (colon == std::string::npos) FW_THROW(FWEProtocolError, "update check failed");
  FWUpdateAnswer update;
  update.version = body.substr(0, colon);
  update.text = body.substr(colon + 1);
  // std::string compares its bytes as unsigned values, a proper prefix first.
  update.newer = Lookup("FileVersion").second < update.version;
  return update;
}
