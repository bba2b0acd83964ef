// The main function of the window tests: GoogleTest inside a running
// wxWidgets application object (no event loop until a test runs one), with
// the product's information whose update server is a closed loopback port
// until a test points it at its own server, preferences in a temporary
// folder, and the window in English whatever the machine's language.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FWVersion.h"
#include "ValidatorProductInformation.h"
#include "wxGUIApplication.h"

namespace {

// The product's entries, but no update check ever leaves this machine.
void TestProductInformation(FWVersion& version) {
  AddProductInformation(version);
  version.Value("UpdateURL") = "https://127.0.0.1:1/data/tarnwick";
}

// A failed wxWidgets assertion is a failure of the test that caused it, not
// a dialog that waits for a user.
void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str(), line)
      << "wxWidgets assertion " << condition.utf8_str() << " failed in " << function.utf8_str()
      << ": " << message.utf8_str();
}

bool OnlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The build lists the tests without a display.
  const bool onlyListing = OnlyListing(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (onlyListing) return RUN_ALL_TESTS();

  std::string home = (std::filesystem::temp_directory_path() / "tarnwick-gui-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  // Links and pages the tests open reach a recording stand-in, never a browser.
  const char* path = std::getenv("PATH");
  setenv("PATH",
         (std::string(TARNWICK_SOURCE_DIR "/tests/support/gui/bin:") + (path ? path : "")).c_str(),
         1);
  FWVersion::SetProductHook(&TestProductInformation);
  // No accessibility bridge: the tests talk to no screen reader.
  setenv("NO_AT_BRIDGE", "1", 1);
  // The tests compare the window's English texts and figures: the C locale
  // and no language, but in a child that a test starts in a language of its
  // choice (TranslatedWindowTest), which gets its folder.
  if (std::getenv("TARNWICK_TEST_LANGUAGE_FOLDER") == nullptr) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
  }

  wxApp::SetInstance(new wxGUIApplication);
  if (!wxEntryStart(argc, argv)) {
    std::fputs("the window tests need a display (run them under xvfb-run)\n", stderr);
    return 1;
  }
  wxSetAssertHandler(&FailOnAssert);
  wxImage::AddHandler(new wxPNGHandler);
  // The language as the program chooses it, with this build's catalogs.
  UseUserLanguage({TARNWICK_BINARY_DIR "/locale"});
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
