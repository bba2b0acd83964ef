/*
 * Carries a wxWidgets program from start-up through its event loop and turns escaping exceptions
 * into message boxes. OnInit prepares image loading and translations before the product's
 * CreateMainWindow runs, and OnRun enters the loop only when that produced a window. The shared
 * fonts derive from the desktop's GUI font, and the App* accessors fall back to that font until
 * CreateFonts has run. Pictures live in a process-wide map from lower-cased names to Base64 PNG
 * text, decoded on each request.
 */
#include "wxGUIApplication.h"

#include <wx/artprov.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
// After wx/msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>

#include <clocale>
#include <exception>
#include <map>

#include "FWDynamicInfo.h"
#include "FWEncoders.h"
#include "FWException.h"
#include "FWFile.h"
#include "FWPlatform.h"
#include "FWStringUtils.h"

namespace {

// The exception being handled as an FWEUnhandledException, for the three
// cases of the start-up and run handlers.
FWException UnhandledException() {
  // Call only from inside a catch handler: the bare throw rethrows the exception being handled,
  // and with none the program terminates.
  try {
    throw;
  } catch (const FWException& e) {
    return e;
  } catch (const std::exception& e) {
    // Standard exceptions keep their type name and message; anything else gets a fixed text.
    return FWEUnhandledException(FWSourcePath(__FILE__), __LINE__,
                                 FWExceptionTypeName(e) + " " + e.what());
  } catch (...) {
    return FWEUnhandledException(FWSourcePath(__FILE__), __LINE__, "no information available");
  }
}

std::map<std::string, std::string>& ImageRegistry() {
  // Constructed on first use, so AddImage may run from other files' static initialisers without
  // depending on their order.
  static std::map<std::string, std::string> images;
  return images;
}

const wxFont& DefaultGuiFont() {
  static const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  return font;
}

}  // namespace

wxGUIApplication* wxGUIApplication::Get() {
  return dynamic_cast<wxGUIApplication*>(wxApp::GetInstance());
}

bool wxGUIApplication::OnInit() {
  // The PNG handler goes in first, because the registry holds PNG data and the main window may
  // load pictures while it is built.
  wxImage::AddHandler(new wxPNGHandler);
  const std::string executableFolder =
      FWFile::DirectoryPart(FWPlatform::ExecutablePath(), FWFile::Separator);
  // Set up before CreateMainWindow, so the first window's texts already come from the catalog.
  UseUserLanguage({executableFolder + "locale"});
  try {
    mainWindow = CreateMainWindow();
  } catch (...) {
    ShowException(UnhandledException());
    return false;
  }
  // A null main window is allowed: no top window is set, and OnRun then returns 0 without entering
  // the loop.
  if (mainWindow != nullptr) SetTopWindow(mainWindow);
  return true;
}

int wxGUIApplication::OnRun() {
  if (mainWindow == nullptr) return 0;
  try {
    return wxApp::OnRun();
  } catch (...) {
    ShowException(UnhandledException());
    return 1;
  }
}

bool wxGUIApplication::OnExceptionInMainLoop() {
  try {
    // Only FWException is caught here; any other exception leaves this function and goes on to
    // wxWidgets.
    throw;
  } catch (const FWException& e) {
    const wxString text = wxString::Format(
        _("An unexpected error has occured, and it may be unsafe to continue:\n%s\n\n"
          "Press 'OK' to ignore the error and continue, 'Cancel' to exit."),
        FromUtf8(e.GetMessage()));
    return ShowMessage(text, wxOK | wxCANCEL | wxICON_ERROR, nullptr) == wxOK;
  }
}

void wxGUIApplication::CreateFonts(wxWindow* window) {
  // The desktop's GUI font stands for the 8-point face the windows were
  // designed with; the other sizes keep their proportions to it.
  const wxFont& base = DefaultGuiFont();
  const int size = base.GetPointSize();
  const wxString face = base.GetFaceName();
  auto shared = [&](int pointSize, wxFontFamily family, wxFontWeight weight, const wxString& name) {
    return *wxTheFontList->FindOrCreateFont(pointSize, family, wxFONTSTYLE_NORMAL, weight, false,
                                            name, wxFONTENCODING_DEFAULT);
  };
  boldFont = shared(size, wxFONTFAMILY_SWISS, wxFONTWEIGHT_BOLD, face);
  fixedFont = shared(size, wxFONTFAMILY_TELETYPE, wxFONTWEIGHT_NORMAL, wxString());
  normalFont = shared(size, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL, face);
  // Integer arithmetic: a 9-point base gives a 13-point large bold font and an 8-point small one.
  largeBoldFont = shared(size * 3 / 2, wxFONTFAMILY_SWISS, wxFONTWEIGHT_BOLD, face);
  smallFont = shared(size - 1, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL, face);
  window->SetFont(normalFont);
}

namespace {

// The application's font, or the desktop's GUI font before there is one.
const wxFont& AppFont(const wxFont& (wxGUIApplication::*font)() const) {
  const wxGUIApplication* app = wxGUIApplication::Get();
  // A font that is not IsOk means CreateFonts has not run yet, so the desktop font is answered
  // instead.
  if (app != nullptr && (app->*font)().IsOk()) return (app->*font)();
  return DefaultGuiFont();
}

}  // namespace

const wxFont& AppNormalFont() { return AppFont(&wxGUIApplication::GetNormalFont); }
const wxFont& AppBoldFont() { return AppFont(&wxGUIApplication::GetBoldFont); }
const wxFont& AppFixedFont() { return AppFont(&wxGUIApplication::GetFixedFont); }
const wxFont& AppLargeBoldFont() { return AppFont(&wxGUIApplication::GetLargeBoldFont); }
const wxFont& AppSmallFont() { return AppFont(&wxGUIApplication::GetSmallFont); }

wxColour AppLinkColour() {
  const wxGUIApplication* app = wxGUIApplication::Get();
  return app != nullptr ? app->GetLinkColour() : wxColour();
}

void UseUserLanguage(const std::vector<std::string>& catalogFolders) {
  wxUILocale::UseDefault();
  // Applied after UseDefault, which takes every category from the environment, so only number
  // conversion is put back to the C locale.
  std::setlocale(LC_NUMERIC, "C");
  for (const std::string& folder : catalogFolders) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(FromUtf8(folder));
  }
  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);  // owns it
  const wxString catalog =
      FromUtf8(FWStringUtils::ToLower(FWRuntimeInfo::Instance().Lookup("FileName").second));
  const wxString language = translations->GetBestTranslation(catalog, wxLANGUAGE_ENGLISH_US);
  // English, the language of the texts themselves, has no catalog.
  if (translations->GetAvailableTranslations(catalog).Index(language) == wxNOT_FOUND) return;
  translations->SetLanguage(language);
  // The catalog added last is searched first: for an English text of its own
  // the program's translation wins over wxWidgets'.
  translations->AddStdCatalog();
  translations->AddCatalog(catalog, wxLANGUAGE_ENGLISH_US);
}

wxString GroupedDigits(uint64_t value) {
  wxString separator = wxUILocale::GetCurrent().GetInfo(wxLOCALE_THOUSANDS_SEP);
  if (separator.empty()) separator = ",";
  wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(value));
  // Inserting from the right keeps the positions to the left valid: 1234567 becomes "1234,567",
  // then "1,234,567", and the loop stops at position 1.
  for (size_t at = digits.length(); at > 3; at -= 3) digits.insert(at - 3, separator);
  return digits;
}

wxString MessageCaption() {
  return FromUtf8(FWRuntimeInfo::Instance().Lookup("ProductName").second);
}

int ShowMessage(const std::string& text, long style, wxWindow* parent) {
  return ShowMessage(FromUtf8(text), style, parent);
}

namespace {

// The message boxes' icons from the symbolic ones when the desktop's theme
// has no others, as Adwaita has none since GTK 3.
class MessageIconFallback : public wxArtProvider {
 protected:
  wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize& size) override {
    static const std::map<wxArtID, wxString> names = {{wxART_ERROR, "dialog-error"},
                                                      {wxART_WARNING, "dialog-warning"},
                                                      {wxART_QUESTION, "dialog-question"},
                                                      {wxART_INFORMATION, "dialog-information"}};
    const auto found = names.find(id);
    // A null bitmap lets the other providers answer every other id and client.
    if (client != wxART_MESSAGE_BOX || found == names.end()) return wxNullBitmap;
    // The "-symbolic" id is not in the table, so the nested lookup does not come back here for
    // another round.
    return wxArtProvider::GetBitmap(found->second + "-symbolic", client, size);
  }
};

}  // namespace

int ShowMessage(const wxString& text, long style, wxWindow* parent) {
  // Runs once per process; PushBack gives this provider the lowest priority, so the theme's own
  // icons are used whenever it has them.
  static const bool fallback = [] {
    wxArtProvider::PushBack(new MessageIconFallback);
    return true;
  }();
  (void)fallback;
  // GTK 3's own message box shows no icon, whatever its kind; the generic
  // box shows the desktop theme's icon of the kind the style names.
  wxGenericMessageDialog box(parent, text, MessageCaption(), style | wxCENTRE);
  switch (box.ShowModal()) {
    case wxID_OK:
      return wxOK;
    case wxID_YES:
      return wxYES;
    case wxID_NO:
      return wxNO;
    default:
      // Any other dialog result, wxID_CANCEL included, is answered as wxCANCEL.
      return wxCANCEL;
  }
}

void ShowException(const FWException& exception) {
  ShowMessage(exception.GetMessage(), wxOK | wxICON_ERROR, nullptr);
}

void AddImage(const std::string& name, const std::string& base64) {
  ImageRegistry()[FWStringUtils::ToLower(name)] = base64;
}

void AddAlias(const std::string& alias, const std::string& name) {
  const auto& images = ImageRegistry();
  const auto found = images.find(FWStringUtils::ToLower(name));
  // The data is copied now: replacing name later leaves the alias unchanged, and a missing name
  // stores an empty entry that HasImage still reports.
  AddImage(alias, found != images.end() ? found->second : std::string());
}

std::string ImageKey(const std::string& name, const wxSize& size) {
  if (size.GetWidth() == 0 && size.GetHeight() == 0) return name;
  // Only 0 by 0 gives the bare name: "open" at 16 by 16 gives "open16x16", at 16 by 0 "open16x0".
  return name + std::to_string(size.GetWidth()) + "x" + std::to_string(size.GetHeight());
}

bool HasImage(const std::string& key) {
  return ImageRegistry().count(FWStringUtils::ToLower(key)) != 0;
}

wxImage GetImage(const std::string& name, const wxSize& size) {
  const auto& images = ImageRegistry();
  const auto found = images.find(FWStringUtils::ToLower(ImageKey(name, size)));
  if (found != images.end()) {
    const std::string png = FWEncoders::DecodeBase64(found->second);
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image;
    {
      wxLogNull quiet;  // data that is no picture gives the missing-image picture below
      image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) return image;
  }
  wxImage missing = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER).ConvertToImage();
  // The mask becomes an alpha channel before rescaling, so transparency survives the high-quality
  // resampling.
  if (missing.HasMask() && !missing.HasAlpha()) missing.InitAlpha();
  if (size.GetWidth() != 0 || size.GetHeight() != 0) {
    missing.Rescale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH);
  }
  return missing;
}

wxBitmap GetBitmap(const std::string& name, const wxSize& size) {
  return wxBitmap(GetImage(name, size));
}

wxBitmap GetGreyBitmap(const std::string& name, const wxSize& size) {
  return wxBitmap(GetImage(name, size).ConvertToGreyscale(0.299, 0.587, 0.114));
}
