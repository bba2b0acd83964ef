// The main window's list work off the GUI thread: a load that takes a while
// shows its progress while the window paints; Cancel (the button, Escape,
// closing the dialog) leaves the list, the view, the title and the
// preferences as they were, for a load and a view change; a load and an
// offline check started right after a Cancel wait until the cancelled work
// has stopped reading the list; a saved view and the list at a glance in the
// status bar.
//
// A list read from a named pipe lasts as long as the test keeps the pipe
// open: the work is slow without any timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFile.h"
#include "FWFileTestSupport.h"
#include "Latch.h"
#include "ListWork.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "gui/GuiTestSupport.h"
#include "wxtools.h"

namespace {

using guitest::GridRows;
using guitest::InfoDialogAnswer;
using guitest::InfoSeen;
using guitest::Row;
using guitest::Window;

using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// Five numbers without header, the 4th repeating the 2nd.
const std::string kFiveNumbers =
    "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n+49 30 2222222\n+49 30 5555555\n";
// Three numbers, the third repeating the first.
const std::string kThreeNumbers = "+43 1 1111111\n+43 1 2222222\n+43 1 1111111\n";
// A semicolon list with a header and DOS line breaks; the second number
// repeats the first.
const std::string kRepeatedWithHeader = "Phone;Country\r\n555-1234;DE\r\n555-1234;DE\r\n";

// Opens the list at path and waits until it is loaded, its information
// dialog closed.
void OpenListAndWait(MainWindow* window, const std::string& path) {
  InfoSeen infos;
  wxTEST_DIALOG(
      {
        window->OpenList(path);
        EXPECT_TRUE(guitest::WaitForListWork());
      },
      InfoDialogAnswer(&infos));
  EXPECT_EQ(infos.count, 1);
}

// Sends a command as a click would, without waiting for the work it starts.
void Send(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// The View items that are checked and the view tools that are down, in the
// order All, Bad Numbers, Duplicates, Need Validate.
std::vector<bool> ViewSelection(MainWindow* window) {
  std::vector<bool> selection;
  for (int id = kCommandShowAll; id <= kCommandShowNeedValidate; ++id) {
    selection.push_back(window->GetMenuBar()->IsChecked(id));
    selection.push_back(window->GetToolBar()->GetToolState(id));
  }
  return selection;
}

std::string StatusText(MainWindow* window) {
  return window->GetStatusBar()->GetStatusText(0).utf8_string();
}

// What the user sees of the window and its list.
struct Shown {
  std::string title;
  std::vector<Row> rows;
  std::vector<bool> views;
  std::string status;
  std::string filePath;  // the preference
  std::vector<std::string> recentLists;

  bool operator==(const Shown&) const = default;
};

Shown WhatIsShown(MainWindow* window) {
  const ValidatorPreferences& preferences = Preferences::Instance().Current();
  return {window->GetTitle().utf8_string(),
          GridRows(window),
          ViewSelection(window),
          StatusText(window),
          std::string(preferences.GetFilePath()),
          preferences.GetRecentLists()};
}

// What the progress dialog shows.
struct ProgressShown {
  std::string title;
  std::string text;
  bool gaugeShown = false;
  bool cancelEnabled = false;
};

ProgressShown Progress(wxProgressTextDialog* dialog) {
  wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
  return {dialog->GetTitle().utf8_string(), dialog->GetTextLabel()->GetLabel().utf8_string(),
          dialog->GetGauge()->IsShown(), cancel != nullptr && cancel->IsEnabled()};
}

// Runs the event loop until the window's progress dialog shows.
wxProgressTextDialog* WaitForProgressDialog(MainWindow* window) {
  guitest::RunEventsUntil([window] { return window->GetListWork().GetDialog() != nullptr; });
  return window->GetListWork().GetDialog();
}

// With TARNWICK_SCREENSHOTS naming a folder, the screen as PNG in it, taken
// by ImageMagick's import (the toolkit's screen copy can lag behind).
void Screenshot(const std::string& name) {
  const char* folder = std::getenv("TARNWICK_SCREENSHOTS");
  if (folder == nullptr) return;
  // A moment for the windows to paint.
  guitest::RunEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  const std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A named pipe a list is read from: reading it lasts until the test has
// written the list and closed the pipe.
class ListPipe {
 public:
  explicit ListPipe(std::string path) : path(std::move(path)) {
    EXPECT_EQ(mkfifo(this->path.c_str(), 0600), 0);
  }
  ~ListPipe() { Close(); }
  ListPipe(const ListPipe&) = delete;
  ListPipe& operator=(const ListPipe&) = delete;

  const std::string& Path() const { return path; }
  // Opens the pipe for writing once the window opened it for reading,
  // running the event loop meanwhile.
  bool OpenWhenRead() {
    guitest::RunEventsUntil([this] {
      if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      return fd >= 0;
    });
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  void Write(const std::string& bytes) {
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The end of the list.
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

 private:
  std::string path;
  int fd = -1;
};

// A list read whole from a pipe, as OpenListAndWait does.
void OpenPipedList(MainWindow* window, ListPipe& pipe, const std::string& bytes) {
  InfoSeen infos;
  wxTEST_DIALOG(
      {
        window->OpenList(pipe.Path());
        ASSERT_TRUE(pipe.OpenWhenRead());
        pipe.Write(bytes);
        pipe.Close();
        EXPECT_TRUE(guitest::WaitForListWork());
      },
      InfoDialogAnswer(&infos));
  EXPECT_EQ(infos.count, 1);
}

const ProgressShown kLoading = {"Check List", "Reading slow.txt...", true, true};

// ---- Loading ----

TEST(ListWork, ALoadThatTakesAWhileShowsItsProgressWhileTheWindowPaints) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  OpenListAndWait(window.get(), list);
  const Shown before = WhatIsShown(window.get());

  ListPipe pipe(folder / "slow.txt");
  window->OpenList(pipe.Path());
  ASSERT_TRUE(pipe.OpenWhenRead());
  pipe.Write(kThreeNumbers.substr(0, 20));
  wxProgressTextDialog* dialog = WaitForProgressDialog(window.get());
  ASSERT_NE(dialog, nullptr);
  const ProgressShown shown = Progress(dialog);
  EXPECT_EQ(shown.title, kLoading.title);
  EXPECT_EQ(shown.text, kLoading.text);
  EXPECT_TRUE(shown.gaugeShown);
  EXPECT_TRUE(shown.cancelEnabled);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_FALSE(window->IsEnabled());
  // The list shown stays until the new one is complete, and is painted.
  EXPECT_EQ(WhatIsShown(window.get()), before);
  bool painted = false;
  wxWindow* cells = window->GetGrid()->GetGridWindow();
  auto onPaint = [&painted](wxPaintEvent& event) {
    painted = true;
    event.Skip();
  };
  cells->Bind(wxEVT_PAINT, onPaint);
  cells->Refresh();
  EXPECT_TRUE(guitest::RunEventsUntil([&painted] { return painted; }));
  cells->Unbind(wxEVT_PAINT, onPaint);
  Screenshot("list-loading");

  InfoSeen infos;
  wxTEST_DIALOG(
      {
        pipe.Write(kThreeNumbers.substr(20));
        pipe.Close();
        EXPECT_TRUE(guitest::WaitForListWork());
      },
      InfoDialogAnswer(&infos));
  EXPECT_EQ(infos.count, 1);
  EXPECT_EQ(window->GetListWork().GetDialog(), nullptr);
  EXPECT_TRUE(window->IsEnabled());
  Screenshot("list-loaded");
  EXPECT_EQ(window->GetTitle(), "Tarnwick - slow.txt");
  EXPECT_EQ(GridRows(window.get()),
            (std::vector<Row>{{"1", "Need Online Validate", "", "+43 1 1111111"},
                              {"2", "Need Online Validate", "", "+43 1 2222222"},
                              {"3", "Duplicate", "", "+43 1 1111111"}}));
  EXPECT_EQ(StatusText(window.get()),
            "3 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 2 to validate \u00b7 showing All (3)");
  EXPECT_EQ(std::string(Preferences::Instance().Current().GetFilePath()), pipe.Path());
}

// The three ways to cancel: the button, Escape, the dialog's close box.
struct CancelWay {
  const char* name;
  std::function<void(wxProgressTextDialog* dialog)> cancel;
};

const CancelWay kCancelWays[] = {
    {"the Cancel button",
     [](wxProgressTextDialog* dialog) {
       wxWindow* button = dialog->FindWindow(wxID_CANCEL);
       wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
       click.SetEventObject(button);
       button->GetEventHandler()->ProcessEvent(click);
     }},
    {"Escape",
     [](wxProgressTextDialog* dialog) {
       wxKeyEvent key(wxEVT_CHAR_HOOK);
       key.m_keyCode = WXK_ESCAPE;
       key.SetEventObject(dialog);
       dialog->GetEventHandler()->ProcessEvent(key);
     }},
    {"closing the dialog", [](wxProgressTextDialog* dialog) { dialog->Close(); }},
};

// The progress shows the share of the bytes read as a percentage after the
// text and on the gauge; work whose size is unknown (a pipe, or the
// checking after the reading) has the gauge pulse without a percentage.
TEST(ListWork, TheProgressShowsThePercentageOfTheBytesRead) {
  Window window;
  const struct {
    uint64_t read;
    uint64_t size;
    std::string text;
    int gauge;  // -1: pulsing, whatever its value
  } cases[] = {
      {37, 100, "Reading slow.txt... 37 %", 37},
      {999, 1000, "Reading slow.txt... 99 %", 99},
      {5000, 0, "Reading slow.txt...", -1},
      {100, 100, "Reading slow.txt...", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Latch reported;
    Latch release;
    ListJob job;
    job.title = "Check List";
    job.text = "Reading slow.txt...";
    job.readsList = false;
    job.work = [&](const ValidatorListModel::Progress& progress) {
      progress(c.read, c.size);
      reported.Open();
      release.Wait();
      return false;
    };
    window->GetListWork().Start(std::move(job));
    ASSERT_TRUE(reported.Wait());
    wxProgressTextDialog* dialog = WaitForProgressDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    guitest::RunEventsUntil(
        [&] { return dialog->GetTextLabel()->GetLabel().utf8_string() == c.text; });
    EXPECT_EQ(dialog->GetTextLabel()->GetLabel().utf8_string(), c.text);
    if (c.gauge >= 0) {
      EXPECT_EQ(dialog->GetGauge()->GetValue(), c.gauge);
    }
    if (c.read == 37) Screenshot("misc-progress");
    release.Open();
    EXPECT_TRUE(guitest::WaitForListWork());
  }
}

TEST(ListWork, ACancelledLoadLeavesTheListTheViewTheTitleAndThePreferences) {
  for (const CancelWay& way : kCancelWays) {
    SCOPED_TRACE(way.name);
    TempFolder folder;
    const std::string list = folder / "numbers.txt";
    WriteBytes(list, kFiveNumbers);
    Window window;
    OpenListAndWait(window.get(), list);
    guitest::Command(window.get(), kCommandShowDuplicates);
    const Shown before = WhatIsShown(window.get());
    ASSERT_EQ(before.rows.size(), 1u);

    ListPipe pipe(folder / "slow.txt");
    window->OpenList(pipe.Path());
    ASSERT_TRUE(pipe.OpenWhenRead());
    pipe.Write(kThreeNumbers.substr(0, 20));
    wxProgressTextDialog* dialog = WaitForProgressDialog(window.get());
    ASSERT_NE(dialog, nullptr);
    if (std::string(way.name) == "the Cancel button") Screenshot("load-before-cancel");
    way.cancel(dialog);

    // The window is back at once, while the reading still waits for the pipe.
    EXPECT_FALSE(window->GetListWork().IsBusy());
    EXPECT_EQ(window->GetListWork().GetDialog(), nullptr);
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_EQ(WhatIsShown(window.get()), before);
    EXPECT_TRUE(window->GetListWork().HasEndingThreads());
    if (std::string(way.name) == "the Cancel button") Screenshot("load-cancelled");

    // The rest of the list goes nowhere: no information dialog, no list.
    pipe.Write(kThreeNumbers.substr(20));
    pipe.Close();
    EXPECT_TRUE(guitest::RunEventsUntil([&] { return !window->GetListWork().HasEndingThreads(); }));
    EXPECT_EQ(WhatIsShown(window.get()), before);
  }
}

TEST(ListWork, AfterACancelledLoadTheNextLoadsAsUsual) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  ListPipe pipe(folder / "slow.txt");
  window->OpenList(pipe.Path());
  ASSERT_TRUE(pipe.OpenWhenRead());
  ASSERT_NE(WaitForProgressDialog(window.get()), nullptr);
  window->GetListWork().Cancel();
  EXPECT_EQ(window->GetTitle(), "Tarnwick");

  OpenListAndWait(window.get(), list);
  EXPECT_EQ(window->GetTitle(), "Tarnwick - numbers.txt");
  EXPECT_EQ(GridRows(window.get()).size(), 5u);
  pipe.Close();
  EXPECT_TRUE(guitest::RunEventsUntil([&] { return !window->GetListWork().HasEndingThreads(); }));
  EXPECT_EQ(window->GetTitle(), "Tarnwick - numbers.txt");
}

TEST(ListWork, ListsOpenedOneAfterAnotherLoadInTurn) {
  TempFolder folder;
  const std::string first = folder / "first.txt";
  const std::string second = folder / "second.txt";
  WriteBytes(first, kFiveNumbers);
  WriteBytes(second, kThreeNumbers);
  Window window;
  InfoSeen infos;
  wxTEST_DIALOG(
      {
        window->OpenList(first);
        window->OpenList(second);
        EXPECT_TRUE(guitest::WaitForListWork());
      },
      InfoDialogAnswer(&infos), InfoDialogAnswer(&infos));
  EXPECT_EQ(infos.count, 2);
  EXPECT_EQ(window->GetTitle(), "Tarnwick - second.txt");
  EXPECT_EQ(GridRows(window.get()).size(), 3u);
}

// ---- View changes ----

TEST(ListWork, ACancelledViewChangeKeepsTheViewShown) {
  TempFolder folder;
  ListPipe pipe(folder / "slow.txt");
  Window window;
  OpenPipedList(window.get(), pipe, kFiveNumbers);
  const Shown before = WhatIsShown(window.get());
  ASSERT_EQ(before.rows.size(), 5u);

  // The view change reads the list from the pipe again.
  Send(window.get(), kCommandShowDuplicates);
  ASSERT_TRUE(pipe.OpenWhenRead());
  wxProgressTextDialog* dialog = WaitForProgressDialog(window.get());
  ASSERT_NE(dialog, nullptr);
  const ProgressShown shown = Progress(dialog);
  EXPECT_EQ(shown.title, "Show Duplicates");
  EXPECT_EQ(shown.text, "Reading slow.txt...");
  // The choice shows at once, the rows once they are read.
  EXPECT_TRUE(window->GetMenuBar()->IsChecked(kCommandShowDuplicates));
  EXPECT_TRUE(window->GetToolBar()->GetToolState(kCommandShowDuplicates));
  EXPECT_EQ(GridRows(window.get()), before.rows);
  Screenshot("view-change");

  window->GetListWork().Cancel();
  EXPECT_EQ(WhatIsShown(window.get()), before);
  pipe.Close();
  EXPECT_TRUE(guitest::RunEventsUntil([&] { return !window->GetListWork().HasEndingThreads(); }));
  EXPECT_EQ(WhatIsShown(window.get()), before);
}

// ---- Work started after a Cancel ----

// Numbers the offline check finds: a valid German mobile, then two that
// cannot be phone numbers.
const std::string kTwoBadNumbers = "+49 151 23456789\nn/a\n12\n";
const std::vector<Row> kTwoBadNumbersChecked = {
    {"1", "Need Online Validate", "", "+49 151 23456789"},
    {"2", "Invalid", "", "n/a"},
    {"3", "Invalid", "", "12"}};

// A list of `lines` different numbers.
std::string BigList(size_t lines) {
  std::string list;
  char line[32];
  for (size_t i = 0; i < lines; ++i) {
    list.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "+49 30 %07zu\n", i)));
  }
  return list;
}

// The list work of a big list under the sanitizers takes a while.
constexpr std::chrono::seconds kBigListTimeout{120};

// Loads the list at path and checks its numbers offline, both started at
// once as a user does right after a Cancel.
void LoadAndCheckAtOnce(MainWindow* window, const std::string& path) {
  window->OpenList(path);
  Send(window, kCommandCheckOffline);
}

// Waits until the load and the check of LoadAndCheckAtOnce have ended.
bool WaitForLoadAndCheck(MainWindow* window, const InfoSeen& infos) {
  return guitest::RunUntil(
      [&] { return infos.count == 2 && guitest::FindOfflineCheckDialog(window) == nullptr; },
      kBigListTimeout);
}

// The list of kTwoBadNumbers at path, loaded and checked.
void ExpectLoadedAndChecked(MainWindow* window, const std::string& path, const InfoSeen& infos) {
  EXPECT_EQ(infos.count, 2);
  EXPECT_NE(infos.text.utf8_string().find("Checked Offline:\t3 Lines\n"), std::string::npos)
      << infos.text;
  EXPECT_EQ(window->GetTitle().utf8_string(),
            "Tarnwick - " + FWFile::FileNamePart(path, FWFile::Separator));
  EXPECT_EQ(GridRows(window), kTwoBadNumbersChecked);
  EXPECT_TRUE(window->IsEnabled());
}

TEST(ListWork, ALoadAndACheckStartedAfterACancelWaitUntilTheCancelledWorkHasStopped) {
  TempFolder folder;
  const std::string checked = folder / "checked.txt";
  WriteBytes(checked, kTwoBadNumbers);
  ListPipe pipe(folder / "slow.txt");
  Window window;
  OpenPipedList(window.get(), pipe, BigList(20000));
  const Shown before = WhatIsShown(window.get());

  // The view change reads the list from the pipe again, and waits there
  // after the Cancel until the pipe is closed.
  Send(window.get(), kCommandShowDuplicates);
  ASSERT_TRUE(pipe.OpenWhenRead());
  window->GetListWork().Cancel();
  EXPECT_TRUE(window->IsEnabled());

  InfoSeen infos;
  wxTEST_DIALOG(
      {
        LoadAndCheckAtOnce(window.get(), checked);
        // Neither changes the list while the cancelled work may read it; the
        // window stays the user's.
        EXPECT_TRUE(window->GetListWork().IsBusy());
        EXPECT_TRUE(window->IsEnabled());
        EXPECT_EQ(guitest::FindOfflineCheckDialog(window.get()), nullptr);
        EXPECT_EQ(WhatIsShown(window.get()), before);
        pipe.Close();
        EXPECT_TRUE(WaitForLoadAndCheck(window.get(), infos));
      },
      InfoDialogAnswer(&infos), InfoDialogAnswer(&infos));
  ExpectLoadedAndChecked(window.get(), checked, infos);
}

TEST(ListWork, ALoadAndACheckStartedAtOnceAfterACancelledViewChangeOfABigListTakeTheirTurns) {
  TempFolder folder;
  const std::string big = folder / "big.txt";
  const std::string checked = folder / "checked.txt";
  WriteBytes(big, BigList(300000));
  WriteBytes(checked, kTwoBadNumbers);
  Window window;
  InfoSeen loaded;
  wxTEST_DIALOG(
      {
        window->OpenList(big);
        EXPECT_TRUE(guitest::RunEventsUntil([&] { return !window->GetListWork().IsBusy(); },
                                            kBigListTimeout));
      },
      InfoDialogAnswer(&loaded));
  ASSERT_EQ(window->GetGrid()->GetNumberRows(), 300000);

  // The view change's threads go on reading the big list a while after the
  // Cancel; the load that replaces the list and the check, which reads it on
  // its own thread and then changes it, wait for them.
  Send(window.get(), kCommandShowNeedValidate);
  window->GetListWork().Cancel();
  InfoSeen infos;
  wxTEST_DIALOG(
      {
        LoadAndCheckAtOnce(window.get(), checked);
        EXPECT_TRUE(WaitForLoadAndCheck(window.get(), infos));
      },
      InfoDialogAnswer(&infos), InfoDialogAnswer(&infos));
  ExpectLoadedAndChecked(window.get(), checked, infos);
}

// The view change and the look at the file before saving read the list on
// the job's thread; the reload loads it there.
TEST(ListWork, AListChangedOnDiskIsFoundByTheViewChangeAndBySavingAndReloaded) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  OpenListAndWait(window.get(), list);
  const std::vector<Row> rows = GridRows(window.get());
  WriteBytes(list, kThreeNumbers);

  guitest::Command(window.get(), kCommandShowAll);
  EXPECT_EQ(GridRows(window.get()), rows);
  EXPECT_NE(window->GetChangeNotice(), "");
  guitest::DialogSeen box;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_TRUE(window->IsEnabled());

  InfoSeen info;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandReload), InfoDialogAnswer(&info));
  EXPECT_EQ(info.count, 1);
  EXPECT_EQ(GridRows(window.get()).size(), 3u);
  EXPECT_EQ(window->GetChangeNotice(), "");
}

// ---- The status bar ----

TEST(ListWork, TheStatusBarShowsTheListAtAGlanceAfterEachLoadAndViewChange) {
  struct Case {
    const char* name;
    std::string bytes;
    int view;
    std::string status;
  };
  const std::string five = "5 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 4 to validate \u00b7 ";
  const Case cases[] = {
      {"numbers.txt", kFiveNumbers, kCommandShowAll, five + "showing All (5)"},
      {"numbers.txt", kFiveNumbers, kCommandShowBads, five + "showing Bad Numbers (0)"},
      {"numbers.txt", kFiveNumbers, kCommandShowDuplicates, five + "showing Duplicates (1)"},
      {"numbers.txt", kFiveNumbers, kCommandShowNeedValidate, five + "showing Need Validate (4)"},
      // The header line counts as a line of the list, not as a row.
      {"header.csv", kRepeatedWithHeader, kCommandShowAll,
       "3 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 1 to validate \u00b7 showing All (2)"},
      {"empty.txt", "", kCommandShowAll,
       "0 lines \u00b7 0 duplicates \u00b7 0 bad \u00b7 0 to validate \u00b7 showing All (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.view));
    TempFolder folder;
    const std::string list = folder / c.name;
    WriteBytes(list, c.bytes);
    Window window;
    EXPECT_EQ(StatusText(window.get()), "Ready.");
    OpenListAndWait(window.get(), list);
    guitest::Command(window.get(), c.view);
    EXPECT_EQ(StatusText(window.get()), c.status);
  }
}

// ---- Saving ----

TEST(ListWork, ASavedViewEndsWithItsLinesAndPathInTheStatusBar) {
  struct Case {
    const char* name;
    std::string bytes;
    int view;
    const char* lines;
  };
  const Case cases[] = {
      {"numbers.txt", kFiveNumbers, kCommandShowDuplicates, "1 line"},
      {"numbers.txt", kFiveNumbers, kCommandShowNeedValidate, "4 lines"},
      {"numbers.txt", kFiveNumbers, kCommandShowBads, "0 lines"},
      // The header line is saved too.
      {"header.csv", kRepeatedWithHeader, kCommandShowAll, "3 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.view));
    TempFolder folder;
    const std::string list = folder / c.name;
    const std::string saved = folder / "saved.csv";
    WriteBytes(list, c.bytes);
    Window window;
    OpenListAndWait(window.get(), list);
    guitest::Command(window.get(), c.view);
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(saved, wxID_OK));
    EXPECT_EQ(StatusText(window.get()), "Saved " + std::string(c.lines) + " to " + saved + ".");
    EXPECT_TRUE(window->IsEnabled());
  }
}

// A view whose list changed on disk before it was chosen has no lines to
// save: the save fails saying so, and the target keeps what it had.
TEST(ListWork, SavingTheViewOfAListChangedOnDiskFailsAndKeepsTheTarget) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  const std::string target = folder / "saved.csv";
  WriteBytes(list, kFiveNumbers);
  WriteBytes(target, "an older view\n");
  ValidatorListModel model;
  FWNotification error;
  ASSERT_TRUE(model.Load(list, error)) << error.GetMessage();
  WriteBytes(list, kThreeNumbers);
  model.ShowView(ValidatorView::Duplicates);
  Window window;

  ListJob job = SaveViewJob(model, target);
  bool completed = false;
  std::vector<std::string> failures;
  job.completed = [&completed] { completed = true; };
  job.failed = [&failures](const FWNotification& failure) {
    failures.push_back(failure.GetMessage());
  };
  window->GetListWork().Start(std::move(job));
  EXPECT_TRUE(guitest::WaitForListWork());
  EXPECT_FALSE(completed);
  EXPECT_EQ(failures, std::vector<std::string>{"The list " + list +
                                               " has changed on disk since it was checked.\n"
                                               "Check the list again, then save the view."});
  EXPECT_EQ(FWFileTestSupport::ReadBytes(target), "an older view\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(ListWork, AViewSavedOverTheListShownIsLoadedAndTheSaveIsTold) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  OpenListAndWait(window.get(), list);
  guitest::Command(window.get(), kCommandShowNeedValidate);
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::FileDialogAnswer(list, wxID_OK), guitest::MessageBoxAnswer(wxID_YES));
  EXPECT_EQ(GridRows(window.get()).size(), 4u);
  EXPECT_EQ(StatusText(window.get()), "Saved 4 lines to " + list + ".");
  Screenshot("saved-over-the-list");
}

}  // namespace
