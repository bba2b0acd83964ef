#pragma once
// FWVersion: the product information of the running program, a set of
// runtime variables (ProductName, FileName, FileVersion, ProductVersion,
// Status, LegalCopyright, OSVersion and the product's own entries), together
// with the time the program started.
//
// The version data that a Windows executable carries as a resource is
// compiled into the build here (FWVersionData::Compiled). The product adds
// its own entries through a hook function that it registers with
// SetProductHook before the first use of Instance; programs and tests that
// register none get the framework's entries only.
//
// The update check asks the update server (UpdateURL) whether a newer
// version exists; the server answers with its version, ':' and an HTML text.
// Each check hands its answer to its caller and keeps nothing here.
//
// Thread rules: Instance is created on first use, on the GUI thread at
// start-up in practice; after that its variables do not change, so any thread
// may read them without a lock, and several update checks may run at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FWDynamicInfo.h"

class FWVersion;

// The version data of a program; a missing value leaves its variable "UNSET".
struct FWVersionData {
  std::optional<std::string> fileName;
  std::optional<std::string> fileVersion;
  std::optional<std::string> productName;
  std::optional<std::string> productVersion;
  std::optional<std::string> legalCopyright;
  bool debug = false;       // a debug build
  bool prerelease = false;  // a build marked as a pre-release

  // The data the build compiled into this program; an empty value counts as
  // missing.
  static FWVersionData Compiled();
};

// The update server's answer to one check.
struct FWUpdateAnswer {
  std::string version;  // the server's version, before the first ':'
  std::string text;     // the HTML text after it
  bool newer = false;   // whether version is newer than FileVersion
};

class FWVersion : public FWDynamicVariables {
 public:
  // Adds the product's entries while the object is being built.
  using ProductHook = void (*)(FWVersion& version);

  // Builds the variables from data, names the operating system, records the
  // start time and calls hook unless it is null.
  FWVersion(const FWVersionData& data, ProductHook hook);
  FWVersion(const FWVersion&) = delete;
  FWVersion& operator=(const FWVersion&) = delete;

  // The program's instance, built on first use from the compiled-in data and
  // the registered product hook.
  static FWVersion& Instance();
  // Registers the product's hook; call it before the first use of Instance.
  static void SetProductHook(ProductHook hook);

  // Stores each value present in data, which stands in for the version
  // resource of the executable, and sets Status: "D" for a debug build,
  // followed by " (beta)" for a pre-release.
  void ReadVersionResource(const FWVersionData& data);

  // "Linux " and the major and minor version of a kernel release such as
  // "6.1.0-18-amd64" ("Linux 6.01"); "Linux" alone when the release does not
  // start with two numbers.
  static std::string LinuxName(std::string_view kernelRelease);
  // The name of the running operating system.
  static std::string OperatingSystemName();

  // When the object was built, in seconds since 1970.
  int64_t GetStartTime() const { return startTime; }
  // Moves the start time, so that tests can see days go by.
  void SetStartTime(int64_t time) { startTime = time; }

  // How long the update check waits without network activity, in
  // milliseconds, and how large an answer it accepts, in bytes.
  static constexpr int kUpdateTimeout = 30000;
  static constexpr size_t kUpdateInputLimit = 128000;

  // The request URL of the update check: UpdateURL with the parameters
  // application (FileName), daysrunning (whole days since the start time), os
  // (OSVersion) and version (FileVersion) set and its other parameters kept,
  // all in byte-wise order of their names, followed by suffix.
  std::string BuildUpdateURL(const std::string& suffix) const;
  // Fetches BuildUpdateURL(suffix), through proxy (host[:port]) when it is not
  // empty, and answers with the server's version and text; the version is
  // newer when it orders after FileVersion in a byte-wise comparison of the
  // texts (so "1.0.1.10" is not newer than "1.0.1.2"). Throws the
  // FWESocketError of a failed connection (among them "(select) timed out
  // waiting for peer" after timeout milliseconds without network activity),
  // and FWEProtocolError with: "HTTP header error" for malformed headers or a
  // status that is not a number; the reason phrase (FWHTTPMessage::Printable)
  // for a status outside 200 to 299; "unsupported Transfer-Encoding: " and its
  // value for a body in a transfer coding; "update check failed" when the
  // answer ends inside its headers or its decoded body holds no ':'.
  FWUpdateAnswer RunUpdateCheck(const std::string& suffix, const std::string& proxy,
                                int timeout = kUpdateTimeout) const;

 private:
  int64_t startTime = 0;
};
