// The ways a list reaches the window besides Check List: the command line,
// a drop from a file manager, the recent lists and the List Information
// command; and where the file dialogs start and what they suggest.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFileTestSupport.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "ValidatorProductInformation.h"
#include "gui/GuiTestSupport.h"

namespace {

using guitest::InfoDialogAnswer;
using guitest::InfoSeen;
using guitest::Window;

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

const std::string kNumbers = "+49 30 1111111\n+49 30 2222222\n+49 30 2222222\n";

void CheckList(MainWindow* window, const std::string& path) {
  InfoSeen shown;
  wxTEST_DIALOG(guitest::Command(window, kCommandLoadList), guitest::FileDialogAnswer(path),
                InfoDialogAnswer(&shown));
  EXPECT_EQ(shown.count, 1);
}

// The labels and help texts (full paths) of File > Recent Lists.
std::vector<std::string> RecentMenu(MainWindow* window) {
  wxMenuItem* item = window->GetMenuBar()->FindItem(kMenuRecentLists);
  std::vector<std::string> entries;
  for (const wxMenuItem* recent : item->GetSubMenu()->GetMenuItems()) {
    entries.push_back(recent->GetItemLabel().utf8_string() + " " + recent->GetHelp().utf8_string());
  }
  return entries;
}

bool RecentMenuEnabled(MainWindow* window) {
  return window->GetMenuBar()->FindItem(kMenuRecentLists)->IsEnabled();
}

std::string Program() { return TARNWICK_BINARY_DIR "/tarnwick"; }

}  // namespace

// ---- The command line ----

TEST(WindowCommandLine, HelpVersionAndMistakesNeedNoDisplay) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  const std::string usage = "usage: tarnwick [LIST]\n       tarnwick --help | --version\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // the start of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--version"}, 0, VersionLines(), ""},
      {{"--frobnicate"}, 2, "", "tarnwick: unknown option --frobnicate\n\n" + usage},
      {{"one.csv", "two.csv"}, 2, "", "tarnwick: only one list can be opened\n\n" + usage},
      {{"--help", "one.csv"}, 2, "", "tarnwick: --help takes no other arguments\n\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> command = {Program()};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const guitest::ProgramResult result =
        guitest::RunProgram(command, guitest::Environment({"DISPLAY", "WAYLAND_DISPLAY"}));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    if (c.out.empty()) {
      EXPECT_EQ(result.out, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    }
  }
  // The same lines as the command-line tool's.
  const guitest::ProgramResult cli = guitest::RunProgram(
      {TARNWICK_BINARY_DIR "/tarnwick-cli", "--version"}, guitest::Environment({}));
  EXPECT_EQ(cli.out, VersionLines());
}

// Runs `tarnwick LIST` and `tarnwick` with settings of their own, an old
// settings file among them: the list opens with its statistics, or the
// window opens empty, and nothing goes to standard error.
TEST(WindowCommandLine, AListOnTheCommandLineOpensAtStart) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kNumbers);
  const std::string settings = folder / "config/Tarnwick/Tarnwick.ini";
  std::filesystem::create_directories(folder / "config/Tarnwick");
  // Given relative to the folder the program starts in.
  const std::string relative = std::filesystem::relative(list).string();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> titles;  // of the windows that appear
  };
  const Case cases[] = {
      {"a list", {relative}, {"^Phone List Info$", "^Tarnwick - numbers.txt$"}},
      {"no list", {}, {"^Tarnwick$"}},
  };

  // Under a window manager, which frames and places a new window when the
  // toolkit shows it.
  guitest::WindowManagerDisplay display;
  ASSERT_TRUE(display.IsOk());
  const std::vector<std::string> environment =
      display.Environment({"XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=" + folder / "config"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A settings file of a version without recent lists.
    WriteBytes(settings, "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormWidth=\"800\"\n");
    std::vector<std::string> command = {Program()};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    std::vector<std::string> missing;
    const guitest::ProgramResult result = guitest::RunProgram(command, environment, [&](pid_t pid) {
      // Shown, so the toolkit has laid them out.
      for (const std::string& title : c.titles) {
        if (guitest::FindWindows(pid, title, true, environment).empty()) missing.push_back(title);
      }
      // Seen: the program's end is not what this test is about.
      kill(pid, SIGKILL);
    });
    EXPECT_EQ(missing, std::vector<std::string>{}) << "windows that did not appear";
    // Not a warning of the toolkit on the way.
    EXPECT_EQ(result.err, "");
  }
}

// ---- Dropping files ----

TEST(OpeningLists, AFileDroppedOnTheWindowOpens) {
  TempFolder folder;
  const std::string first = folder / "first.txt";
  const std::string second = folder / "second.txt";
  WriteBytes(first, kNumbers);
  WriteBytes(second, "+49 30 7777777\n");
  struct Case {
    const char* what;
    std::vector<std::string> dropped;
    std::string status;  // the status bar's note
  };
  const Case cases[] = {
      {"one file", {first}, ""},
      {"two files",
       {first, second},
       "2 files were dropped; only the first, first.txt, was opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    // The drop target of the grid, where a list lands when dropped on it.
    auto* target =
        dynamic_cast<wxFileDropTarget*>(window->GetGrid()->GetGridWindow()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString names;
    for (const std::string& path : c.dropped) names.push_back(wxString::FromUTF8(path));
    InfoSeen shown;
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    wxTEST_DIALOG(guitest::ProcessPending(), InfoDialogAnswer(&shown));
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(window->GetTitle(), "Tarnwick - first.txt");
    EXPECT_EQ(window->GetGrid()->GetNumberRows(), 3);
    if (!c.status.empty()) {
      EXPECT_EQ(window->GetStatusBar()->GetStatusText().utf8_string(), c.status);
    }
  }
  // The frame itself takes drops too.
  Window window;
  EXPECT_NE(dynamic_cast<wxFileDropTarget*>(window->GetDropTarget()), nullptr);
}

// ---- Recent lists ----

TEST(OpeningLists, RecentListsAreTheListsOpenedLastNewestFirst) {
  guitest::PrepareProgram();
  Preferences::Instance().BeginChange().SetRecentLists({});
  TempFolder folder;
  const std::string a = folder / "a&b.txt";
  const std::string b = folder / "b.csv";
  WriteBytes(a, kNumbers);
  WriteBytes(b, kNumbers);
  {
    Window window;
    EXPECT_FALSE(RecentMenuEnabled(window.get()));
    CheckList(window.get(), a);
    CheckList(window.get(), b);
    CheckList(window.get(), a);
    EXPECT_EQ(RecentMenu(window.get()),
              (std::vector<std::string>{"&1 a&&b.txt " + a, "&2 b.csv " + b}));
    EXPECT_TRUE(RecentMenuEnabled(window.get()));
  }
  // The next window offers them too; choosing one opens it.
  Window window;
  EXPECT_EQ(RecentMenu(window.get()).size(), 2u);
  InfoSeen shown;
  wxTEST_DIALOG(guitest::Command(window.get(), wxID_FILE2), InfoDialogAnswer(&shown));
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(window->GetTitle(), "Tarnwick - b.csv");
  EXPECT_EQ(RecentMenu(window.get()),
            (std::vector<std::string>{"&1 b.csv " + b, "&2 a&&b.txt " + a}));

  // A list that is gone is taken off the menu, with a word why.
  std::filesystem::remove(a);
  guitest::DialogSeen box;
  wxTEST_DIALOG(guitest::Command(window.get(), wxID_FILE2),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(),
            "The list " + a + " no longer exists. It has been removed from the recent lists.");
  EXPECT_EQ(RecentMenu(window.get()), (std::vector<std::string>{"&1 b.csv " + b}));
  EXPECT_EQ(Preferences::Instance().Current().GetRecentLists(), std::vector<std::string>{b});
  EXPECT_EQ(window->GetTitle(), "Tarnwick - b.csv");
}

// ---- List Information ----

TEST(OpeningLists, ListInformationShowsTheStatisticsAgain) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kNumbers);
  Window window;
  auto enabled = [&] {
    window->UpdateWindowUI();
    return window->GetMenuBar()->IsEnabled(kCommandListInfo);
  };
  EXPECT_FALSE(enabled());
  CheckList(window.get(), list);
  EXPECT_TRUE(enabled());
  InfoSeen shown;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandListInfo), InfoDialogAnswer(&shown));
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(shown.text.utf8_string(), window->GetTable()->GetStatisticsText());
}

// ---- Where the dialogs start ----

TEST(OpeningLists, AFreshStartOpensTheDocumentsFolder) {
  guitest::PrepareProgram();
  const std::string documents = std::string(std::getenv("HOME")) + "/Documents";
  std::filesystem::create_directories(documents);
  // No list yet: the preference names the desktop folder, or nothing.
  Preferences::Instance().BeginChange().SetFilePath("");
  Window window;
  guitest::DialogSeen seen;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandLoadList),
                guitest::FileDialogAnswer("", wxID_CANCEL, &seen));
  EXPECT_EQ(seen.directory.utf8_string(), documents + "/");
}

TEST(OpeningLists, SavingStartsInTheLastSaveFolderAndAddsTheExtension) {
  guitest::PrepareProgram();
  Preferences::Instance().BeginChange().SetSaveFolder("");
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kNumbers);
  const std::string views = folder / "views";
  std::filesystem::create_directory(views);
  Window window;
  CheckList(window.get(), list);

  guitest::DialogSeen first;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::FileDialogAnswer(views + "/checked", wxID_OK, &first));
  EXPECT_EQ(first.directory.utf8_string(), folder.Path() + "/");
  EXPECT_TRUE(std::filesystem::exists(views + "/checked.csv"));
  EXPECT_FALSE(std::filesystem::exists(views + "/checked"));

  guitest::DialogSeen second;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::FileDialogAnswer(views + "/again.csv", wxID_CANCEL, &second));
  EXPECT_EQ(second.directory.utf8_string(), views + "/");
}
