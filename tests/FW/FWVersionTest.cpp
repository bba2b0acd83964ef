/*
 * Tests for FWVersion's product information. They cover how a kernel release becomes the OS name
 * and how FWVersionData fills the named variables that Lookup and Expand read. They also cover how
 * a product hook adds entries during construction and how Instance builds one shared object using
 * the registered hook. FullData supplies a complete set of values, and cases clear one field at a
 * time to show that only that variable becomes "UNSET". Variable wraps Lookup and fails the test
 * when a name is not found.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FWVersion.h"

namespace {

FWVersionData FullData() {
  FWVersionData data;
  data.fileName = "Tarnwick";
  data.fileVersion = "1.0.1.2";
  data.productName = "Tarnwick";
  data.productVersion = "1.0";
  data.legalCopyright = "Copyright (C) Maker";
  return data;
}

// EXPECT rather than ASSERT lets the caller still compare the value returned for a missing name.
std::string Variable(const FWVersion& version, const std::string& name) {
  const auto [found, value] = version.Lookup(name);
  EXPECT_TRUE(found) << name;
  return value;
}

}  // namespace

// The minor number is written with at least two digits ("6.1" gives "Linux 6.01", "10.0" gives
// "Linux 10.00") and is never cut ("4.100" stays "Linux 4.100"). Anything after the minor is
// ignored. Without a numeric minor after a dot, the result is plain "Linux".
TEST(FWVersion, LinuxNameFormatsMajorAndTwoDigitMinor) {
  struct Case {
    const char* name;
    const char* release;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Debian kernel 6.1", "6.1.0-18-amd64", "Linux 6.01"},
      {"two-digit minor", "5.15.0-91-generic", "Linux 5.15"},
      {"minor zero", "10.0", "Linux 10.00"},
      {"three-digit minor keeps every digit", "4.100.2", "Linux 4.100"},
      {"major alone", "6", "Linux"},
      {"no minor after the dot", "6.rc1", "Linux"},
      {"not a number", "unknown", "Linux"},
      {"empty release", "", "Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, FWVersion::LinuxName(c.release));
  }
}

TEST(FWVersion, OperatingSystemNameNamesTheRunningKernel) {
  // The pattern requires at least two minor digits, matching the padding LinuxName applies.
  EXPECT_THAT(FWVersion::OperatingSystemName(),
              testing::MatchesRegex("Linux [0-9]+\\.[0-9][0-9]+"));
}

TEST(FWVersion, VersionDataFillsTheVariables) {
  const FWVersion version(FullData(), nullptr);
  EXPECT_EQ("Tarnwick", Variable(version, "FileName"));
  EXPECT_EQ("1.0.1.2", Variable(version, "FileVersion"));
  EXPECT_EQ("Tarnwick", Variable(version, "ProductName"));
  // ProductVersion gets a "V" prefix and FileVersion does not. Status is empty for a release
  // build.
  EXPECT_EQ("V1.0", Variable(version, "ProductVersion"));
  EXPECT_EQ("Copyright (C) Maker", Variable(version, "LegalCopyright"));
  EXPECT_EQ("", Variable(version, "Status"));
  EXPECT_EQ(FWVersion::OperatingSystemName(), Variable(version, "OSVersion"));
}

TEST(FWVersion, MissingValueLeavesOnlyItsVariableUnset) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop clear each optional field in turn.
    std::optional<std::string> FWVersionData::*field;
    std::string variable;
  };
  const std::vector<Case> cases = {
      {"file name", &FWVersionData::fileName, "FileName"},
      {"file version", &FWVersionData::fileVersion, "FileVersion"},
      {"product name", &FWVersionData::productName, "ProductName"},
      {"product version gets no V", &FWVersionData::productVersion, "ProductVersion"},
      {"legal copyright", &FWVersionData::legalCopyright, "LegalCopyright"},
  };
  const std::vector<std::pair<std::string, std::string>> fullValues = {
      {"FileName", "Tarnwick"},
      {"FileVersion", "1.0.1.2"},
      {"ProductName", "Tarnwick"},
      {"ProductVersion", "V1.0"},
      {"LegalCopyright", "Copyright (C) Maker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWVersionData data = FullData();
    data.*c.field = std::nullopt;
    const FWVersion version(data, nullptr);
    for (const auto& [variable, fullValue] : fullValues) {
      // Only the cleared field's variable reads "UNSET", and a missing product version gets no
      // "V". Every other variable keeps its full value.
      EXPECT_EQ(variable == c.variable ? "UNSET" : fullValue, Variable(version, variable))
          << variable;
    }
  }
}

TEST(FWVersion, NoVersionDataLeavesEverythingUnset) {
  const FWVersion version(FWVersionData(), nullptr);
  for (const char* name :
       {"FileName", "FileVersion", "ProductName", "ProductVersion", "LegalCopyright"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("UNSET", Variable(version, name));
  }
  EXPECT_EQ("", Variable(version, "Status"));
}

TEST(FWVersion, StatusShowsTheBuildFlags) {
  struct Case {
    const char* name;
    bool debug;
    bool prerelease;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"release build", false, false, ""},
      {"debug build", true, false, "D"},
      {"pre-release", false, true, " (beta)"},
      {"debug pre-release", true, true, "D (beta)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWVersionData data = FullData();
    data.debug = c.debug;
    data.prerelease = c.prerelease;
    const FWVersion version(data, nullptr);
    EXPECT_EQ(c.expected, Variable(version, "Status"));
    EXPECT_EQ("Tarnwick V1.0.1.2" + std::string(c.expected),
              version.Expand("[FileName] V[FileVersion][Status]"));
  }
}

TEST(FWVersion, CompiledDataIsTheProductsVersion) {
  const FWVersionData data = FWVersionData::Compiled();
  EXPECT_EQ("Tarnwick", data.fileName.value_or("missing"));
  EXPECT_EQ("1.0.1.2", data.fileVersion.value_or("missing"));
  EXPECT_EQ("Tarnwick", data.productName.value_or("missing"));
  EXPECT_EQ("1.0", data.productVersion.value_or("missing"));
  EXPECT_TRUE(data.legalCopyright.has_value());
}

namespace {

// What the product hook saw while the object was being built.
struct HookRecord {
  // This starts true, so the test passes only if the hook ran and found OSVersion absent.
  int calls = 0;
  std::string productName;
  bool sawOperatingSystem = true;
};
// The hook is a plain function pointer with no context argument, so its record is global and each
// test resets it first.
HookRecord hookRecord;

void RecordingHook(FWVersion& version) {
  ++hookRecord.calls;
  hookRecord.productName = version.Lookup("ProductName").second;
  hookRecord.sawOperatingSystem = version.Lookup("OSVersion").first;
  // Expand already sees ProductName here, which shows the version data is stored before the hook
  // runs.
  version.Value("UpdateURL") = "https://updates.example/data/" + hookRecord.productName;
  version.Value("CompanyHTML") = version.Expand("<p>[ProductName]</p>");
  // OSVersion is stored after the hook, so this does not last.
  version.Value("OSVersion") = "overwritten";
}

}  // namespace

TEST(FWVersion, ProductHookAddsEntriesAfterTheVersionData) {
  hookRecord = HookRecord();
  const FWVersion version(FullData(), &RecordingHook);
  EXPECT_EQ(1, hookRecord.calls);
  EXPECT_EQ("Tarnwick", hookRecord.productName);
  // False confirms the hook runs before OSVersion is stored.
  EXPECT_FALSE(hookRecord.sawOperatingSystem);
  EXPECT_EQ("https://updates.example/data/Tarnwick", Variable(version, "UpdateURL"));
  EXPECT_EQ("<p>Tarnwick</p>", Variable(version, "CompanyHTML"));
  EXPECT_EQ(FWVersion::OperatingSystemName(), Variable(version, "OSVersion"));
}

TEST(FWVersion, WithoutHookOnlyTheFrameworkEntriesExist) {
  const FWVersion version(FullData(), nullptr);
  EXPECT_FALSE(version.Lookup("UpdateURL").first);
  // Expand leaves an unknown name in brackets as written instead of replacing it with empty text.
  EXPECT_EQ("[UpdateURL]", version.Expand("[UpdateURL]"));
}

// The start time is read during construction, in the seconds std::time returns, so it falls
// between readings taken just before and just after.
TEST(FWVersion, StartTimeIsWhenTheObjectWasBuilt) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const FWVersion version(FullData(), nullptr);
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(before, version.GetStartTime());
  EXPECT_GE(after, version.GetStartTime());
}

TEST(FWVersion, InstanceUsesTheRegisteredHookOnce) {
  hookRecord = HookRecord();
  // The hook is registered before the first Instance call and cleared afterwards so later tests do
  // not see it. A single recorded call shows that the second Instance reuses the first object.
  FWVersion::SetProductHook(&RecordingHook);
  FWVersion& first = FWVersion::Instance();
  FWVersion& second = FWVersion::Instance();
  FWVersion::SetProductHook(nullptr);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(1, hookRecord.calls);
  EXPECT_EQ("Tarnwick", Variable(first, "ProductName"));
  EXPECT_EQ("V1.0", Variable(first, "ProductVersion"));
  EXPECT_EQ("https://updates.example/data/Tarnwick", Variable(first, "UpdateURL"));
}
