// The window in German and French, and in English for any other language.
// The program chooses its language once, at start, from its environment: each
// test runs again in a child of this program started as a desktop set to the
// language starts it, and checks the window there. The child checks the
// menus, the grid, the dialogs, a message box and the figures of the status
// bar and the progress texts, and saves a view; the test compares that file
// byte for byte with the same view saved by the English window.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFileTestSupport.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorInfoDialog.h"
#include "ValidatorListModel.h"
#include "gui/GuiTestSupport.h"

namespace {

using guitest::FindOfflineCheckDialog;
using guitest::InfoDialogAnswer;
using guitest::InfoSeen;

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// Set in the child that runs a test in its language: the test's folder.
constexpr char kChildFolder[] = "TARNWICK_TEST_LANGUAGE_FOLDER";

// The folder of the running child, or empty in the test itself.
std::string ChildFolder() {
  const char* folder = std::getenv(kChildFolder);
  return folder != nullptr ? folder : "";
}

std::string CurrentTestName() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

// 1,200 lines: a header, 1,196 numbers, two repeats of the first and one
// number that cannot be valid, so that the figures have thousands.
std::string GroupingList() {
  std::string list = "Phone;Country\n";
  for (int i = 0; i < 1196; ++i) list += "+49 30 " + std::to_string(2000000 + i) + ";DE\n";
  list += "+49 30 2000000;DE\n+49 30 2000000;DE\n+49 1;DE\n";
  return list;
}

// What the window shows in one language.
struct Expected {
  std::vector<std::string> menuTitles;  // File, Edit, View, Help
  std::string checkListItem;            // Check List with its accelerator
  std::string exitItem;                 // Exit with its accelerator
  std::string checkListTip;             // the toolbar button's tooltip
  std::vector<std::string> columns;     // the grid's column labels
  std::string fixedLine;                // the line type of a fixed-line number
  std::string needValidate;             // the Result of a number to validate
  std::string duplicate;                // the Result of a duplicate
  std::string invalid;                  // the Result of a number that cannot be valid
  std::string openTitle;                // the title of Check List's file dialog
  std::string infoTitle;                // the list information dialog's title
  std::string summary;                  // the status bar once the list is checked offline
  std::string saved;                    // the status bar once the view is saved, %s the path
  std::string offlineProgress;          // the offline check's first progress text
  std::string saveTitle;                // the title of the save dialog of the All view
  std::string loadFailed;               // how the box begins when a list cannot be read
  std::string stockYes;                 // wxWidgets' own label of a Yes button
  // wxWidgets' own question before a file is replaced, %s the path
  std::string overwriteQuestion;
};

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// text with its "%s" replaced by path.
std::string Filled(const std::string& text, const std::string& path) {
  const size_t at = text.find("%s");
  return text.substr(0, at) + path + text.substr(at + 2);
}

// The key that selects a menu or an item: the letter after the "&" of its
// label, in lower case ("&&" is an ampersand); 0 for none.
wxUniChar Mnemonic(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] != '&') return wxString(label[i + 1]).Lower()[0];
    ++i;
  }
  return 0;
}

// The menu titles, and the items of each menu, that share a mnemonic or
// have none.
std::vector<std::string> MnemonicClashes(wxMenuBar* menus) {
  std::vector<std::string> clashes;
  auto check = [&clashes](const std::vector<wxString>& labels) {
    std::vector<wxUniChar> seen;
    for (const wxString& label : labels) {
      const wxUniChar key = Mnemonic(label);
      if (key == 0 || std::find(seen.begin(), seen.end(), key) != seen.end()) {
        clashes.push_back(Utf8(label));
      }
      seen.push_back(key);
    }
  };
  std::vector<wxString> titles;
  for (size_t i = 0; i < menus->GetMenuCount(); ++i) {
    titles.push_back(menus->GetMenuLabel(i));
    std::vector<wxString> items;
    for (const wxMenuItem* item : menus->GetMenu(i)->GetMenuItems()) {
      if (!item->IsSeparator()) items.push_back(item->GetItemLabel());
    }
    check(items);
  }
  check(titles);
  return clashes;
}

// Checks the numbers of the list shown offline, to its end; answers the
// progress dialog's first text.
std::string CheckOffline(MainWindow* window) {
  std::string firstText;
  InfoSeen info;
  auto run = [&] {
    guitest::Command(window, kCommandCheckOffline);
    OfflineCheckDialog* dialog = FindOfflineCheckDialog(window);
    if (dialog == nullptr) {
      ADD_FAILURE() << "no progress dialog";
      return;
    }
    firstText = Utf8(dialog->GetTextLabel()->GetLabel());
    EXPECT_TRUE(guitest::RunUntil([window] { return FindOfflineCheckDialog(window) == nullptr; }));
  };
  wxTEST_DIALOG(run(), InfoDialogAnswer(&info));
  return firstText;
}

// Loads the list, checks it offline and saves the All view as saved, in the
// window of the running language; checks what expected names when given.
void LoadCheckAndSave(const std::string& list, const std::string& saved, const Expected* expected) {
  MainWindow* window = guitest::OpenMainWindow();
  ValidatorGrid* grid = window->GetGrid();
  if (expected != nullptr) {
    wxMenuBar* menus = window->GetMenuBar();
    std::vector<std::string> titles;
    for (size_t i = 0; i < menus->GetMenuCount(); ++i)
      titles.push_back(Utf8(menus->GetMenuLabel(i)));
    EXPECT_EQ(titles, expected->menuTitles);
    EXPECT_EQ(Utf8(menus->FindItem(kCommandLoadList)->GetItemLabel()), expected->checkListItem);
    EXPECT_EQ(Utf8(menus->FindItem(kCommandExit)->GetItemLabel()), expected->exitItem);
    EXPECT_EQ(Utf8(window->GetToolBar()->FindById(kCommandLoadList)->GetShortHelp()),
              expected->checkListTip);
    EXPECT_EQ(MnemonicClashes(menus), std::vector<std::string>());
  }

  guitest::DialogSeen openDialog;
  InfoSeen info;
  wxTEST_DIALOG(guitest::Command(window, kCommandLoadList),
                guitest::FileDialogAnswer(list, wxID_OK, &openDialog), InfoDialogAnswer(&info));
  const std::string offlineProgress = CheckOffline(window);
  const std::string summary = Utf8(window->GetStatusBar()->GetStatusText());
  guitest::DialogSeen saveDialog;
  wxTEST_DIALOG(guitest::Command(window, kCommandSaveList),
                guitest::FileDialogAnswer(saved, wxID_OK, &saveDialog));

  if (expected != nullptr) {
    EXPECT_EQ(Utf8(openDialog.title), expected->openTitle);
    EXPECT_EQ(Utf8(info.title), expected->infoTitle);
    // The statistics are the job configuration's vocabulary, in English.
    ValidatorListModel model;
    FWNotification error;
    ASSERT_TRUE(model.Load(list, error)) << error.GetMessage();
    EXPECT_EQ(Utf8(info.text), model.GetStatisticsText());
    EXPECT_EQ(offlineProgress, expected->offlineProgress);
    EXPECT_EQ(Utf8(saveDialog.title), expected->saveTitle);

    std::vector<std::string> columns;
    for (int column = 0; column < grid->GetNumberCols(); ++column) {
      columns.push_back(Utf8(grid->GetColLabelValue(column)));
    }
    EXPECT_EQ(columns, expected->columns);
    // Rows 1, 1197 and 1199: a number to validate, a repeat of it and the
    // number that cannot be valid.
    EXPECT_EQ(Utf8(grid->GetCellValue(0, 0)), expected->needValidate);
    EXPECT_EQ(Utf8(grid->GetCellValue(1196, 0)), expected->duplicate);
    EXPECT_EQ(Utf8(grid->GetCellValue(1198, 0)), expected->invalid);
    EXPECT_EQ(Utf8(grid->GetCellValue(0, 4)), expected->fixedLine);
    // Each column has room for its label and for what its first rows show
    // in this language.
    wxClientDC dc(grid);
    for (int column = 0; column < grid->GetNumberCols(); ++column) {
      dc.SetFont(grid->GetLabelFont());
      int widest = dc.GetTextExtent(grid->GetColLabelValue(column)).x;
      dc.SetFont(grid->GetDefaultCellFont());
      for (int row : {0, 1}) {
        widest = std::max(widest, dc.GetTextExtent(grid->GetCellValue(row, column)).x);
      }
      EXPECT_GE(grid->GetColSize(column), widest) << Utf8(grid->GetColLabelValue(column));
    }
    EXPECT_EQ(summary, expected->summary);
    EXPECT_EQ(Utf8(window->GetStatusBar()->GetStatusText()), Filled(expected->saved, saved));

    // The saved file's name typed without its extension: the question
    // wxWidgets asks, in its own catalog's words.
    guitest::DialogSeen question;
    wxTEST_DIALOG(guitest::Command(window, kCommandSaveList),
                  guitest::FileDialogAnswer(saved.substr(0, saved.rfind('.'))),
                  guitest::MessageBoxAnswer(wxID_NO, &question),
                  guitest::FileDialogAnswer("", wxID_CANCEL));
    EXPECT_EQ(Utf8(question.message), Filled(expected->overwriteQuestion, saved));

    guitest::DialogSeen box;
    wxTEST_DIALOG(
        {
          window->OpenList(ChildFolder() + "/missing.csv");
          guitest::WaitForListWork();
        },
        guitest::MessageBoxAnswer(wxID_OK, &box));
    EXPECT_EQ(Utf8(box.message.Left(wxString::FromUTF8(expected->loadFailed).length())),
              expected->loadFailed);
    EXPECT_EQ(Utf8(box.title), "Tarnwick");
    EXPECT_EQ(Utf8(wxGetStockLabel(wxID_YES)), expected->stockYes);
  }
  guitest::CloseWindow(window);
}

// The C library's data of the locales that the tests start children in,
// made once with localedef for LOCPATH: the machine need not have them.
class LocaleData {
 public:
  static const std::string& Folder() {
    static LocaleData data;
    return data.folder.Path();
  }

 private:
  LocaleData() {
    for (const char* locale : {"de_DE", "fr_FR"}) {
      const guitest::ProgramResult made =
          guitest::RunProgram({"/usr/bin/localedef", "-i", locale, "-f", "UTF-8",
                               folder / (locale + std::string(".UTF-8"))},
                              guitest::Environment({}));
      EXPECT_EQ(made.status, 0) << "localedef " << locale
                                << " (the package locales has the data): " << made.out << made.err;
    }
  }

  TempFolder folder;
};

// The test in English makes the list and saves its view; then runs again in
// a child with language (entries that replace this process's locale and
// language settings), which saves the view as the child sees it, and the two
// files are the same.
void RunInLanguage(const std::vector<std::string>& language) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, GroupingList());
  LoadCheckAndSave(list, folder / "English.csv", nullptr);
  const std::string english = ReadBytes(folder / "English.csv");
  ASSERT_NE(english.find("DUPLICATE"), std::string::npos) << english.substr(0, 400);

  std::vector<std::string> added = language;
  added.push_back(std::string(kChildFolder) + "=" + folder.Path());
  const guitest::ProgramResult child = guitest::RunProgram(
      {std::filesystem::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=" + CurrentTestName()},
      guitest::Environment({"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "LANGUAGE", "LOCPATH"},
                           added));
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
  EXPECT_EQ(ReadBytes(folder / "Translated.csv"), english);
}

// In the child: the window as expected, saving the view for the test.
void CheckWindow(const Expected& expected) {
  LoadCheckAndSave(ChildFolder() + "/numbers.csv", ChildFolder() + "/Translated.csv", &expected);
}

// The list's own Country field keeps the header's name.
const std::vector<std::string> kGermanColumns = {
    "Ergebnis", "Land", "Telefonnummer", "Country", "Anschlussart", "Internationales Format",
    "Ort"};
const std::vector<std::string> kFrenchColumns = {
    "Résultat",    "Pays",          "Numéro de téléphone",
    "Country",     "Type de ligne", "Format international",
    "Localisation"};

// German with the figures grouped as the locale says: by "." in de_DE, by ","
// without a locale of the language's own (the C locale's figures).
Expected German(const std::string& separator) {
  auto grouped = [&separator](const std::string& thousands, const std::string& rest) {
    return thousands + separator + rest;
  };
  return {{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"},
          "Liste &prüfen...\tCtrl+O",
          "&Beenden\tAlt-X",
          "Liste prüfen",
          kGermanColumns,
          "Festnetz",
          "Online-Validierung nötig",
          "Duplikat",
          "Ungültig",
          "Telefonnummernliste laden",
          "Info zur Telefonnummernliste",
          grouped("1", "200") + " Zeilen · 2 Duplikate · 1 fehlerhaft · " + grouped("1", "196") +
              " zu validieren · Ansicht: Alle (" + grouped("1", "199") + ")",
          grouped("1", "200") + " Zeilen in %s gespeichert.",
          "0 von " + grouped("1", "199") + " Nummern werden geprüft...",
          "Telefonnummernliste speichern – Vollständig",
          "Die Liste konnte nicht geladen werden:\n",
          "&Ja",
          "Datei „%s“ existiert bereits, möchten Sie diese wirklich überschreiben?"};
}

TEST(TranslatedWindow, GermanWhenLanguageNamesIt) {
  if (ChildFolder().empty()) return RunInLanguage({"LANG=C.UTF-8", "LANGUAGE=de"});
  CheckWindow(German(","));
}

TEST(TranslatedWindow, GermanWithTheFiguresOfAGermanLocale) {
  if (ChildFolder().empty()) {
    return RunInLanguage({"LANG=de_DE.UTF-8", "LOCPATH=" + LocaleData::Folder()});
  }
  CheckWindow(German("."));
}

TEST(TranslatedWindow, FrenchWithTheFiguresOfAFrenchLocale) {
  if (ChildFolder().empty()) {
    return RunInLanguage({"LANG=fr_FR.UTF-8", "LOCPATH=" + LocaleData::Folder()});
  }
  const std::string space = "\u202f";  // the French locale's narrow no-break space
  CheckWindow({{"&Fichier", "É&dition", "Affic&hage", "&Aide"},
               "&Vérifier une liste...\tCtrl+O",
               "&Quitter\tAlt-X",
               "Vérifier une liste",
               kFrenchColumns,
               "Ligne fixe",
               "Validation en ligne requise",
               "Doublon",
               "Non valide",
               "Charger une liste de numéros de téléphone",
               "Informations sur la liste de numéros de téléphone",
               "1" + space + "200 lignes · 2 doublons · 1 erroné · 1" + space +
                   "196 à valider · vue\u00a0: Tous (1" + space + "199)",
               "1" + space + "200 lignes enregistrées dans %s.",
               "Vérification de 0 sur 1" + space + "199 numéros...",
               "Enregistrer la liste de numéros de téléphone – Complète",
               "La liste n'a pas pu être chargée\u00a0:\n",
               "&Oui",
               "Le fichier «\u00a0%s\u00a0» existe déjà, faut-il vraiment l'écraser\u00a0?"});
}

// A language without a catalog: English, wxWidgets' own texts included.
TEST(TranslatedWindow, EnglishForOtherLanguages) {
  if (ChildFolder().empty()) return RunInLanguage({"LANG=C.UTF-8", "LANGUAGE=es:it"});
  CheckWindow({{"&File", "&Edit", "&View", "&Help"},
               "&Check List...\tCtrl+O",
               "E&xit\tAlt-X",
               "Check List",
               {"Result", "Country", "Phone Number", "Country", "Line Type", "International Format",
                "Location"},
               "Fixed line",
               "Need Online Validate",
               "Duplicate",
               "Invalid",
               "Load Address List",
               "Phone List Info",
               "1,200 lines · 2 duplicates · 1 bad · 1,196 to validate · showing All (1,199)",
               "Saved 1,200 lines to %s.",
               "Checking 0 of 1,199 numbers...",
               "Save Address List - Complete",
               "The list could not be loaded:\n",
               "&Yes",
               "File '%s' already exists, do you really want to overwrite it?"});
}

}  // namespace
