#pragma once
// wxGUIApplication: the framework's application object for wxWidgets
// programs. It runs the start-up sequence (the PNG handler, then the
// product's CreateMainWindow hook), the event loop, and the last-resort
// handling of errors: a framework exception lets the user continue or end the
// program, any other exception ends it after one message box.
//
// It also holds what the windows of a program share: the five fonts, the link
// colour, and the process-wide image registry of Base64 PNG pictures
// (AddImage, GetBitmap, ...). Message boxes go through ShowMessage, which
// captions them with the product name. Before the main window is built the
// windows get the user's language (UseUserLanguage).
//
// Thread rules: GUI thread only, like everything in wxWidgets.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdint>
#include <string>
#include <vector>

class FWException;

class wxGUIApplication : public wxApp {
 public:
  // The running application object; null outside a wxWidgets program.
  static wxGUIApplication* Get();

  // Registers the PNG handler, chooses the user's language (with the
  // catalogs of the folder "locale" beside the executable, where the build
  // puts them, first) and calls CreateMainWindow; a failure is shown in a
  // message box and ends start-up (false).
  bool OnInit() override;
  // Runs the event loop while there is a main window; an exception escaping
  // it is shown and gives the result 1.
  int OnRun() override;
  // Called while an event handler's exception is handled: a framework
  // exception asks whether to go on (true) or end the event loop (false);
  // any other exception is rethrown.
  bool OnExceptionInMainLoop() override;

  // Creates the five shared fonts from the desktop's default GUI font and
  // gives window the normal one.
  void CreateFonts(wxWindow* window);

  wxFrame* GetMainWindow() const { return mainWindow; }
  const wxFont& GetBoldFont() const { return boldFont; }
  const wxFont& GetFixedFont() const { return fixedFont; }
  const wxFont& GetNormalFont() const { return normalFont; }
  const wxFont& GetLargeBoldFont() const { return largeBoldFont; }
  const wxFont& GetSmallFont() const { return smallFont; }
  const wxColour& GetLinkColour() const { return linkColour; }
  void SetLinkColour(const wxColour& colour) { linkColour = colour; }

 private:
  wxFrame* mainWindow = nullptr;  // not owned: wxWidgets owns top windows
  wxFont boldFont;
  wxFont fixedFont;
  wxFont normalFont;
  wxFont largeBoldFont;
  wxFont smallFont;
  wxColour linkColour;  // invalid until the main window sets it
};

// The product's hook: builds and shows the main window. Defined by the
// program, called by OnInit.
wxFrame* CreateMainWindow();

// The shared fonts and link colour of the running application, or the
// desktop's default GUI font (and an invalid colour) outside one.
const wxFont& AppNormalFont();
const wxFont& AppBoldFont();
const wxFont& AppFixedFont();
const wxFont& AppLargeBoldFont();
const wxFont& AppSmallFont();
wxColour AppLinkColour();

// Gives the windows the user's language; called once at start-up, before the
// first window. The locale becomes the user's, as the environment names it
// (LC_ALL, LC_MESSAGES, LANG, then LANGUAGE, as wxWidgets reads them), for the
// toolkit and its own dialogs; only the C library's number conversions
// (LC_NUMERIC) keep those of the C locale, so that a number a library formats
// or parses is the same in every language (the program's own conversions do
// not depend on the locale).
//
// The program's catalog, named after its file name in lower case
// ("tarnwick.mo"), is loaded for the language the user prefers most among
// those it has, with wxWidgets' own catalog (wxstd) in that language; for any
// other language the windows keep the English texts of the code, wxWidgets'
// own included. The catalogs are looked for in the folders
// <folder>/<language>/LC_MESSAGES of catalogFolders first, then where an
// installed program's are (<prefix>/share/locale).
void UseUserLanguage(const std::vector<std::string>& catalogFolders);

// value with its digits grouped in threes as the user's locale groups them
// ("1,234,567" in English, "1.234.567" in German); by "," when the locale
// has no grouping of its own, as the C locale.
wxString GroupedDigits(uint64_t value);

// The caption of every message box: the product name.
wxString MessageCaption();
// A message box with text (UTF-8), the wxMessageBox style flags and parent,
// captioned with the product name and showing the icon that the style's
// wxICON_* flag names; answers the button pressed (wxOK, wxCANCEL, wxYES,
// wxNO).
int ShowMessage(const std::string& text, long style, wxWindow* parent);
// The same for a text that is a wxString already, such as a translated one.
int ShowMessage(const wxString& text, long style, wxWindow* parent);
// The exception's message with an OK button and the error icon.
void ShowException(const FWException& exception);

// The image registry. Names are kept in lower case, so lookups ignore case.
// Stores or replaces the picture name as Base64 PNG data.
void AddImage(const std::string& name, const std::string& base64);
// Stores a copy of name's data under alias (no data when name is missing).
void AddAlias(const std::string& alias, const std::string& name);
// name itself for the size 0 by 0, else name followed by "<width>x<height>".
std::string ImageKey(const std::string& name, const wxSize& size);
bool HasImage(const std::string& key);
// The picture ImageKey(name, size) at its own size; when it is missing, the
// stock missing-image picture scaled to size (unless size is 0 by 0).
wxImage GetImage(const std::string& name, const wxSize& size);
wxBitmap GetBitmap(const std::string& name, const wxSize& size);
// GetImage in grey, for disabled tools.
wxBitmap GetGreyBitmap(const std::string& name, const wxSize& size);

// wxWidgets' string of a UTF-8 text, and back.
inline wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }
inline std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }
