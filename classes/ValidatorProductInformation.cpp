/*
 * Sets up the product's web, support, download and update addresses and its about-dialog block as
 * product-information entries, and builds the version text. AddProductInformation takes every
 * entry from the build's host, support and update settings and from the product name.
 */
#include "ValidatorProductInformation.h"

#include <string>

#include "FWStringUtils.h"
#include "FWURL.h"
#include "FWVersion.h"
#include "ValidatorOfflineCheck.h"

namespace {

// The copyright-and-contact block; its placeholders name entries stored
// before it. The build checks that the addresses need no HTML escaping.
constexpr char kCompanyTemplate[] =
    "<html><body LINK=\"#8DC321\">"
    "<p>[LegalCopyright]<br>"
    "Web: <a href=\"[HomePageURL]\">" TARNWICK_WEB_HOST
    "</a><br>"
    "Support: <a href=\"[SupportURL]\">" TARNWICK_SUPPORT_ADDRESS
    "</a></p>"
    "</body></html>";

}  // namespace

void AddProductInformation(FWVersion& version) {
  const std::string webSite = std::string("http://") + TARNWICK_WEB_HOST;
  const std::string productName = version.Lookup("ProductName").second;
  // The product name with its spaces removed becomes the download page's ref parameter,
  // URL-encoded because the name may hold other reserved characters.
  const std::string reference = FWStringUtils::Replace(productName, " ", "", true);

  version.Value("HomePageURL") = webSite + "/";
  version.Value("SupportURL") = std::string("mailto:") + TARNWICK_SUPPORT_ADDRESS;
  version.Value("DownloadURL") =
      webSite + "/download/index.html?ref=" + FWURL::EncodeComponent(reference);
  version.Value("UpdateURL") = TARNWICK_UPDATE_URL;
  // Expanded only after HomePageURL and SupportURL are set, because the template's placeholders
  // name those entries.
  version.Value("CompanyHTML") = version.Expand(kCompanyTemplate);
}

std::string VersionLines() {
  const FWVersion& version = FWVersion::Instance();
  return version.Lookup("ProductName").second + ' ' + version.Lookup("FileVersion").second +
         "\nlibphonenumber " + std::string(ValidatorOfflineCheck::LibraryVersion()) +
         " (offline check)\n";
}
