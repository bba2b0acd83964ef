/*
 * Tests the hook that adds the maker's home page, support, download and update addresses and an
 * HTML company block to the version data. Each test builds an FWVersion from fixed version fields
 * plus AddProductInformation, then reads the added variables by name. The host, support address
 * and update URL come from build-time macros, so the expected values are assembled from the same
 * macros rather than from literal text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FWURL.h"
#include "FWVersion.h"
#include "ValidatorProductInformation.h"

namespace {

// Only the product name varies, since the download reference is derived from it.
FWVersionData ProductData(const std::string& productName) {
  FWVersionData data;
  data.fileName = "Tarnwick";
  data.fileVersion = "1.0.1.2";
  data.productName = productName;
  data.productVersion = "1.0";
  data.legalCopyright = "Copyright (C) Maker";
  return data;
}

std::string Variable(const FWVersion& version, const std::string& name) {
  // Lookup returns a found flag with the value; a missing name fails the test.
  const auto [found, value] = version.Lookup(name);
  EXPECT_TRUE(found) << name;
  return value;
}

const std::string kHost = TARNWICK_WEB_HOST;
const std::string kSupportAddress = TARNWICK_SUPPORT_ADDRESS;

}  // namespace

TEST(ValidatorProductInformation, AddsTheMakersAddresses) {
  const FWVersion version(ProductData("Tarnwick"), &AddProductInformation);
  EXPECT_EQ("http://" + kHost + "/", Variable(version, "HomePageURL"));
  EXPECT_EQ("mailto:" + kSupportAddress, Variable(version, "SupportURL"));
  EXPECT_EQ("http://" + kHost + "/download/index.html?ref=Tarnwick",
            Variable(version, "DownloadURL"));
  EXPECT_EQ(TARNWICK_UPDATE_URL, Variable(version, "UpdateURL"));
}

TEST(ValidatorProductInformation, UpdateURLIsHttpsWithoutQuery) {
  const FWVersion version(ProductData("Tarnwick"), &AddProductInformation);
  const FWURL url(Variable(version, "UpdateURL"));
  EXPECT_EQ("https", url.GetScheme());
  EXPECT_NE("", url.GetHost());
  // The update URL must carry no query, unlike the download URL.
  EXPECT_EQ("", url.query);
}

TEST(ValidatorProductInformation, CompanyBlockIsStoredExpanded) {
  const FWVersion version(ProductData("Tarnwick"), &AddProductInformation);
  const std::string webLink = "<a href=\"http://" + kHost + "/\">" + kHost + "</a>";
  const std::string mailLink =
      "<a href=\"mailto:" + kSupportAddress + "\">" + kSupportAddress + "</a>";
  EXPECT_EQ("<html><body LINK=\"#8DC321\"><p>Copyright (C) Maker<br>Web: " + webLink +
                "<br>Support: " + mailLink + "</p></body></html>",
            Variable(version, "CompanyHTML"));
}

TEST(ValidatorProductInformation, DownloadReferenceIsTheProductNameWithoutBlanks) {
  struct Case {
    const char* name;
    const char* productName;
    const char* reference;
  };
  // Blanks are dropped, and '&' and '=' are percent-encoded with lowercase hex digits, so the name
  // stays a single query value.
  const std::vector<Case> cases = {
      {"plain name", "Tarnwick", "Tarnwick"},
      {"blanks removed", "Tarn Wick Pro", "TarnWickPro"},
      {"query characters encoded", "Tarn & Wick=1", "Tarn%26Wick%3d1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FWVersion version(ProductData(c.productName), &AddProductInformation);
    EXPECT_EQ("http://" + kHost + "/download/index.html?ref=" + c.reference,
              Variable(version, "DownloadURL"));
  }
}

TEST(ValidatorProductInformation, RegisteredHookFillsTheProgramsInstance) {
  // The hook is set before the first Instance call and cleared right after, while the instance
  // keeps the variables it received.
  FWVersion::SetProductHook(&AddProductInformation);
  const FWVersion& version = FWVersion::Instance();
  FWVersion::SetProductHook(nullptr);
  EXPECT_EQ("Tarnwick", Variable(version, "ProductName"));
  EXPECT_EQ(TARNWICK_UPDATE_URL, Variable(version, "UpdateURL"));
  // The stored company block has no bracket left, so it holds the expanded text.
  EXPECT_EQ(std::string::npos, Variable(version, "CompanyHTML").find('['));
}
