// The main window in a real window: construction, menus and toolbar, loading
// a list, checking its numbers offline, the views, saving a view, the upload
// page, closing, and what happens when a command or the start-up fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWException.h"
#include "FWFileTestSupport.h"
#include "OfflineCheckDialog.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "gui/GuiTestSupport.h"
#include "wxtools.h"

namespace {

using guitest::FindOfflineCheckDialog;
using guitest::GridRows;
using guitest::InfoDialogAnswer;
using guitest::InfoSeen;
using guitest::Row;
using guitest::Window;

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// The four view commands in the one order that CheckedViewItems, PressedViewTools and OnlyView all
// follow, so the vectors they build match position by position. Changing this order changes every
// expected view vector in the tests at once.
constexpr int kViewCommands[] = {kCommandShowAll, kCommandShowBads, kCommandShowDuplicates,
                                 kCommandShowNeedValidate};

// Five numbers without header, the 4th repeating the 2nd.
const std::string kFiveNumbers =
    "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n+49 30 2222222\n+49 30 5555555\n";
const std::string kFiveNumbersStatistics =
    "FileType:  \ttext/plain; charset=us-ascii\n"
    "LineBreak:  \tUnix\n"
    "CSV-Header:\tfalse\n"
    "ByteCount:  \t75\n"
    "CharCount:  \t75\n"
    "LineCount:  \t5\n"
    "Bad Addresses:\t0 Lines\n"
    "Duplicates:\t1 Lines\n"
    "Need Validate:\t4 Lines\n";
// A semicolon list with a header and DOS line breaks; the second number
// repeats the first.
const std::string kRepeatedWithHeader = "Phone;Country\r\n555-1234;DE\r\n555-1234;DE\r\n";
// The header line of a saved view of a two-column list: the list's own Phone and Country, then six
// result columns. The second Country is one of those result columns, not a repeat of the list's
// column.
const std::string kSavedHeader =
    "Phone;Country;Status;Line Type;Format National;Format International;Country;Location";

// The path of a file in the examples folder of the source tree. The build's source-folder macro is
// a string literal, so the folder part joins it at compile time.
std::string Example(const std::string& name) {
  return std::string(TARNWICK_SOURCE_DIR "/examples/") + name;
}

// Check List on path, from the menu: the file dialog chooses path, the
// information dialog is closed. Answers what the information dialog showed.
InfoSeen CheckList(MainWindow* window, const std::string& path,
                   guitest::DialogSeen* fileDialog = nullptr) {
  // InfoDialogAnswer fills info when the information dialog comes. wxTEST_DIALOG fails the test
  // unless the file dialog and then the information dialog come, in that order.
  InfoSeen info;
  wxTEST_DIALOG(guitest::Command(window, kCommandLoadList),
                guitest::FileDialogAnswer(path, wxID_OK, fileDialog), InfoDialogAnswer(&info));
  return info;
}

// Save View As List from the menu, the save dialog choosing path.
void SaveView(MainWindow* window, const std::string& path,
              guitest::DialogSeen* fileDialog = nullptr) {
  // Only the file dialog is expected here. A refusal or a question after it would be an unexpected
  // dialog and fail the test, so callers use this only where the save goes straight through.
  wxTEST_DIALOG(guitest::Command(window, kCommandSaveList),
                guitest::FileDialogAnswer(path, wxID_OK, fileDialog));
}

// Which View items are checked, and which view tools are down, in the order
// All, Bad Numbers, Duplicates, Need Validate.
std::vector<bool> CheckedViewItems(MainWindow* window) {
  // IsChecked on the menu bar reads each radio item of the View menu. With radio items at most one
  // should be checked, which is what OnlyView describes.
  std::vector<bool> checked;
  for (int id : kViewCommands) checked.push_back(window->GetMenuBar()->IsChecked(id));
  return checked;
}

std::vector<bool> PressedViewTools(MainWindow* window) {
  std::vector<bool> pressed;
  // GetToolState tells whether a radio tool is down. Tests compare this vector and
  // CheckedViewItems against the same OnlyView, which checks that the toolbar and the menu agree.
  for (int id : kViewCommands) pressed.push_back(window->GetToolBar()->GetToolState(id));
  return pressed;
}

// Example: OnlyView(kCommandShowDuplicates) gives {false, false, true, false}, because Duplicates
// is third in kViewCommands.
std::vector<bool> OnlyView(int id) {
  std::vector<bool> only;
  for (int view : kViewCommands) only.push_back(view == id);
  return only;
}

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // directory_iterator lists entries in no fixed order and leaves out "." and "..". Sorting makes
  // the result comparable with a sorted expected vector. A folder that does not exist throws
  // filesystem_error.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lets the window take the size it was given.
void SettleSize(wxFrame* frame, const wxSize& size) {
  // The window system can apply a frame's new size after SetSize returns. The loop waits until the
  // frame reports the size, then runs pending events so that resize handlers have finished before
  // the test reads positions.
  guitest::RunUntil([&] { return frame->GetSize() == size; });
  guitest::ProcessPending();
}

// The rows the list at path shows once loaded.
std::vector<Row> ModelRows(const std::string& path) {
  // A model made outside any window and loaded straight from the file. It is the reference for
  // what Check List should show. Each row is read as its label plus the first three columns, the
  // same shape GridRows returns.
  ValidatorListModel model;
  FWNotification error;
  EXPECT_TRUE(model.Load(path, error)) << error.GetMessage();
  std::vector<Row> rows;
  // If Load fails, the EXPECT above marks the test failed, and the loop still reads whatever rows
  // the model reports.
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    rows.push_back({model.GetRowLabelValue(row), model.GetValue(row, 0), model.GetValue(row, 1),
                    model.GetValue(row, 2)});
  }
  return rows;
}

// ---- Construction, menus and toolbar ----

TEST(MainWindow, OpensWithTheProductNameAndNoList) {
  // A window built with no list. Every check below reads state that construction alone sets.
  Window window;
  EXPECT_EQ(window->GetTitle(), "Tarnwick");
  // The list at a glance, and the line of the selected row.
  EXPECT_EQ(window->GetStatusBar()->GetFieldsCount(), 2);
  EXPECT_EQ(window->GetStatusBar()->GetStatusText(0), "Ready.");
  EXPECT_EQ(window->GetStatusBar()->GetStatusText(1), "");
  // 712 by 512 is the floor that the saved-size tests clamp to. No maximum size is set.
  EXPECT_EQ(window->GetMinSize(), wxSize(712, 512));
  EXPECT_EQ(window->GetMaxSize(), wxDefaultSize);
  ValidatorGrid* grid = window->GetGrid();
  EXPECT_EQ(grid->GetNumberRows(), 0);
  ASSERT_EQ(grid->GetNumberCols(), 3);
  EXPECT_EQ(grid->GetColLabelValue(0), "Result");
  EXPECT_EQ(grid->GetColLabelValue(1), "Country");
  EXPECT_EQ(grid->GetColLabelValue(2), "Phone Number");
  // Show All is the starting view, in the menu and in the toolbar alike.
  EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowAll));
  EXPECT_EQ(PressedViewTools(window.get()), OnlyView(kCommandShowAll));
}

TEST(MainWindow, MenusCarryTheCommandsWithTheirTextsAndPictures) {
  // One expected menu entry. When picture is true the item must carry a bitmap, and the loop also
  // checks that it is 16 by 16.
  struct Item {
    int id;  // wxID_SEPARATOR for a separator
    const char* label;
    const char* help;
    wxItemKind kind;
    bool picture;
  };
  struct Menu {
    const char* title;
    std::vector<Item> items;
  };
  // Every menu in menu-bar order, with each item in menu order, separators included. The loop
  // checks the counts first, so a new menu item needs a row here at the same position.
  const std::vector<Menu> menus = {
      {"&File",
       {{kCommandLoadList, "&Check List...\tCtrl+O", "Load and check phone number list",
         wxITEM_NORMAL, true},
        {kMenuRecentLists, "Recent &Lists", "Open one of the lists opened last", wxITEM_NORMAL,
         false},
        {kCommandReload, "&Reload\tF5", "Read the list again from its file and check it",
         wxITEM_NORMAL, false},
        {kCommandCheckOffline, "Check Numbers &Offline",
         "Check the phone numbers on this computer before online validation", wxITEM_NORMAL, true},
        {kCommandSaveList, "&Save View As List...\tCtrl+S",
         "Save selection to a new phone number list", wxITEM_NORMAL, true},
        {kCommandCloseList, "Clos&e List\tCtrl+W", "Close the list and empty the window",
         wxITEM_NORMAL, false},
        {kCommandUploadPage, "Go To List &Upload", "Open list upload page in web browser",
         wxITEM_NORMAL, true},
        {kCommandExit, "E&xit\tAlt-X", "Exit", wxITEM_NORMAL, false}}},
      {"&Edit",
       {{kCommandCopy, "&Copy\tCtrl+C", "Copy the selected rows", wxITEM_NORMAL, false},
        {kCommandSelectAll, "Select &All\tCtrl+A", "Select every row of the view", wxITEM_NORMAL,
         false},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR, false},
        {kCommandFind, "&Find\tCtrl+F", "Find a text in the rows of the view", wxITEM_NORMAL,
         false},
        {kCommandFindNext, "Find &Next\tF3", "Go to the next row that contains the text",
         wxITEM_NORMAL, false},
        {kCommandFindPrevious, "Find &Previous\tShift+F3",
         "Go to the previous row that contains the text", wxITEM_NORMAL, false},
        {kCommandGoToLine, "&Go to Line...\tCtrl+G", "Select the row of a line of the list file",
         wxITEM_NORMAL, false},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR, false},
        {kCommandFilter, "F&ilter Rows\tCtrl+L", "Show only the rows that contain a text",
         wxITEM_NORMAL, false}}},
      // GTK draws no pictures on radio items.
      {"&View",
       {{kCommandShowAll, "Show &All\tCtrl+1", "Show complete phone number list", wxITEM_RADIO,
         false},
        {kCommandShowBads, "Show &Bad Numbers\tCtrl+2", "Show bad phone numbers only", wxITEM_RADIO,
         false},
        {kCommandShowDuplicates, "Show &Duplicates\tCtrl+3", "Show duplicate phone numbers only",
         wxITEM_RADIO, false},
        {kCommandShowNeedValidate, "Show Need &Validate\tCtrl+4",
         "Show only phone numbers that require online validation", wxITEM_RADIO, false},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR, false},
        {kMenuSortBy, "S&ort By", "Sort the rows of the view by a column", wxITEM_NORMAL, false},
        {kCommandListInfo, "List &Information\tCtrl+I", "Show the statistics of the loaded list",
         wxITEM_NORMAL, false}}},
      {"&Help",
       {{kCommandCheckForUpdates, "&Check For Updates", "Check for updates", wxITEM_NORMAL, false},
        {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR, false},
        {kCommandAbout, "&About...", "Show about dialog", wxITEM_NORMAL, false}}},
  };

  Window window;
  wxMenuBar* menuBar = window->GetMenuBar();
  // ASSERT rather than EXPECT, because menus[m] below would run past the table if the menu bar had
  // more menus.
  ASSERT_EQ(menuBar->GetMenuCount(), menus.size());
  for (size_t m = 0; m < menus.size(); ++m) {
    SCOPED_TRACE(menus[m].title);
    EXPECT_EQ(menuBar->GetMenuLabel(m), menus[m].title);
    const wxMenuItemList& items = menuBar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), menus[m].items.size());
    // position walks the expected items alongside the wxMenuItemList, which can be iterated but
    // not indexed.
    size_t position = 0;
    for (const wxMenuItem* item : items) {
      const Item& expected = menus[m].items[position++];
      SCOPED_TRACE(expected.label);
      EXPECT_EQ(item->GetKind(), expected.kind);
      // For a separator only the kind is compared; its id, label, help and bitmap are skipped.
      if (expected.kind == wxITEM_SEPARATOR) continue;
      EXPECT_EQ(item->GetId(), expected.id);
      EXPECT_EQ(item->GetItemLabel(), expected.label);
      EXPECT_EQ(item->GetHelp(), expected.help);
      // IsOk tells an item with a bitmap from one without. The radio items of View expect none.
      EXPECT_EQ(item->GetBitmap().IsOk(), expected.picture);
      if (expected.picture) {
        EXPECT_EQ(item->GetBitmap().GetSize(), wxSize(16, 16));
      }
    }
  }
  // Exit's accelerator is Alt+X.
  std::unique_ptr<wxAcceleratorEntry> accelerator(menuBar->FindItem(kCommandExit)->GetAccel());
  // GetAccel returns a newly allocated entry that the caller must delete, hence the unique_ptr. A
  // null result would mean the label carries no accelerator.
  ASSERT_NE(accelerator, nullptr);
  EXPECT_EQ(accelerator->GetFlags(), wxACCEL_ALT);
  EXPECT_EQ(accelerator->GetKeyCode(), 'X');
  // Ctrl+Q quits too, without being shown.
  const wxVector<wxAcceleratorEntry>& extra = menuBar->FindItem(kCommandExit)->GetExtraAccels();
  // An extra accelerator works without appearing in the item's label. The menu shows only Alt+X,
  // yet Ctrl+Q reaches the same command.
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_EQ(extra[0].GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(extra[0].GetKeyCode(), 'Q');
}

// Edit > Select All and Copy work on the grid from the frame, wherever the
// keyboard focus is; Copy waits for a selection.
TEST(MainWindow, EditSelectsAllRowsOfTheGridFromTheMenu) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n");
  Window window;
  InfoSeen shown;
  // OpenList is called directly, with no file dialog. WaitForListWork runs until the list's work
  // is done, inside wxTEST_DIALOG, so the information dialog the load brings up is answered there.
  wxTEST_DIALOG(window->OpenList(list); guitest::WaitForListWork(), InfoDialogAnswer(&shown));
  // UpdateWindowUI runs the frame's update-UI handlers now. IsEnabled then reflects the current
  // selection rather than the state after the last idle pass.
  auto copyEnabled = [&] {
    window->UpdateWindowUI();
    return window->GetMenuBar()->IsEnabled(kCommandCopy);
  };
  // The selection is cleared first so the test does not depend on what loading selects. With no
  // rows selected, Copy must be disabled.
  window->GetGrid()->ClearSelection();
  EXPECT_FALSE(copyEnabled());
  guitest::Command(window.get(), kCommandSelectAll);
  // Select All is sent as the frame's command, not as a key to the grid, and it selects all three
  // rows of the All view.
  EXPECT_EQ(window->GetGrid()->GetSelectedRows().size(), 3u);
  EXPECT_TRUE(copyEnabled());
}

TEST(MainWindow, ToolbarCarriesTheListAndViewButtons) {
  // One expected tool. wxITEM_MAX in this table marks the control tool that holds the filter
  // field; the loop checks that tool by its control and nothing else.
  struct Tool {
    int id;  // wxID_SEPARATOR for a separator
    const char* shortHelp;
    const char* longHelp;
    wxItemKind kind;
  };
  const std::vector<Tool> tools = {
      {kCommandLoadList, "Check List", "Load and check phone number list", wxITEM_NORMAL},
      {kCommandCheckOffline, "Check Numbers Offline",
       "Check the phone numbers on this computer before online validation", wxITEM_NORMAL},
      {kCommandSaveList, "Save View As List", "Save selection to a new phone number list",
       wxITEM_NORMAL},
      {kCommandUploadPage, "Go To List Upload Page", "Open list upload page in web browser",
       wxITEM_NORMAL},
      {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
      {kCommandShowAll, "Show all phone numbers", "Show complete phone number list", wxITEM_RADIO},
      {kCommandShowBads, "Show bad phone numbers", "Show bad phone numbers only", wxITEM_RADIO},
      {kCommandShowDuplicates, "Show duplicate phone numbers", "Show duplicate phone numbers only",
       wxITEM_RADIO},
      {kCommandShowNeedValidate, "Show validate phone numbers",
       "Show only phone numbers that require online validation", wxITEM_RADIO},
      {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
      // The filter field.
      {wxID_ANY, "", "", wxITEM_MAX},
  };

  Window window;
  wxToolBar* toolbar = window->GetToolBar();
  ASSERT_NE(toolbar, nullptr);
  // The style flags checked are flat and horizontal. Other style bits are not checked.
  EXPECT_TRUE(toolbar->HasFlag(wxTB_FLAT));
  EXPECT_TRUE(toolbar->HasFlag(wxTB_HORIZONTAL));
  ASSERT_EQ(toolbar->GetToolsCount(), tools.size());
  for (size_t position = 0; position < tools.size(); ++position) {
    const Tool& expected = tools[position];
    // Tools are read by position, so the table's order, separators included, must be the toolbar's
    // order.
    const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(position));
    SCOPED_TRACE(expected.shortHelp);
    if (expected.kind == wxITEM_SEPARATOR) {
      EXPECT_TRUE(tool->IsSeparator());
      continue;
    }
    // For the filter field only the control is compared; its id and help texts are not.
    if (expected.kind == wxITEM_MAX) {
      EXPECT_EQ(tool->GetControl(), window->GetFilterField());
      continue;
    }
    EXPECT_EQ(tool->GetId(), expected.id);
    EXPECT_EQ(tool->GetKind(), expected.kind);
    EXPECT_EQ(tool->GetShortHelp(), expected.shortHelp);
    EXPECT_EQ(tool->GetLongHelp(), expected.longHelp);
    // The normal and the disabled bitmap are both 24 by 24, larger than the 16 by 16 menu
    // pictures.
    EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(24, 24));
    EXPECT_EQ(tool->GetDisabledBitmap().GetSize(), wxSize(24, 24));
  }
}

// What the about dialog showed.
struct AboutSeen {
  // Counts how many times the about dialog came, so a missing or second dialog shows in the check.
  int count = 0;
  wxString title;
  wxWindow* parent = nullptr;
};

// A test answer for the about dialog. wxExpectModalBase takes the answer class itself as its
// second argument. wxTEST_DIALOG calls OnInvoked when the dialog would be shown modally.
class AboutDialogAnswer : public wxExpectModalBase<wxAboutDialog, AboutDialogAnswer> {
 public:
  explicit AboutDialogAnswer(AboutSeen* seen) : seen(seen) {}

 protected:
  // Records the title and the parent, then returns wxID_OK as the modal result, as if the dialog
  // were closed with OK.
  int OnInvoked(wxAboutDialog* dialog) const override {
    ++seen->count;
    seen->title = dialog->GetTitle();
    seen->parent = dialog->GetParent();
    return wxID_OK;
  }

 private:
  // Not owned. It points to the test's AboutSeen, which outlives the wxTEST_DIALOG statement that
  // uses this answer.
  AboutSeen* seen;
};

TEST(MainWindow, AboutShowsTheAboutDialogOverTheWindow) {
  Window window;
  AboutSeen seen;
  // The parent check shows the about dialog belongs to the main window rather than standing alone.
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandAbout), AboutDialogAnswer(&seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, "About Tarnwick");
  EXPECT_EQ(seen.parent, window.get());
}

// ---- Size and closing ----

TEST(MainWindow, TakesTheSavedSizeAtLeastTheMinimumAndCentred) {
  // One saved size and the size the window must take. The saved left and top are cleared in every
  // case, so the window must come up centred.
  struct Case {
    std::optional<int> width;  // none: no saved value
    std::optional<int> height;
    wxSize expected;
  };
  // Each dimension is raised to the minimum on its own: 500 by 800 becomes 712 by 800, and 900 by
  // 300 becomes 900 by 512. A missing value also ends at the minimum: no width gives 712, no
  // height gives 512.
  const Case cases[] = {
      {640, 496, {712, 512}},  // the first start: the defaults are below the minimum
      {900, 700, {900, 700}},
      {500, 800, {712, 800}},
      {900, 300, {900, 512}},
      {std::nullopt, 600, {712, 600}},
      {1000, std::nullopt, {1000, 512}},
  };
  // Called once before the loop. Each case then changes the stored preferences through BeginChange
  // before it builds its window.
  guitest::PrepareProgram();
  for (const Case& c : cases) {
    // The trace packs the expected size into one number, width times 10000 plus height. For
    // example 712 by 512 appears as 7120512.
    SCOPED_TRACE(c.expected.x * 10000 + c.expected.y);
    // The window reads its size from these preferences when it is built, so they are set before
    // each Window is constructed.
    ValidatorPreferences& stored = Preferences::Instance().BeginChange();
    stored.SetMainFormWidth(c.width ? FWVariable<int>(*c.width) : FWVariable<int>());
    stored.SetMainFormHeight(c.height ? FWVariable<int>(*c.height) : FWVariable<int>());
    stored.SetMainFormLeft(FWVariable<int>());
    stored.SetMainFormTop(FWVariable<int>());
    Window window;
    SettleSize(window.get(), c.expected);
    EXPECT_EQ(window->GetSize(), c.expected);
    // Centring uses the client area of the window's display, which leaves out panels. For an area
    // at 0,0 of 1920 by 1080 and a 712 by 512 window, the expected position is 604,284. Integer
    // division drops the half pixel of an odd difference.
    const wxRect screen = wxDisplay(window.get()).GetClientArea();
    EXPECT_EQ(window->GetPosition(), wxPoint(screen.x + (screen.width - c.expected.x) / 2,
                                             screen.y + (screen.height - c.expected.y) / 2));
  }
}

TEST(MainWindow, TakesTheSavedPositionOnlyOnAScreenThatExists) {
  guitest::PrepareProgram();
  // Display 0's full rectangle. The three cases put the saved corner inside it, beyond its bottom
  // right, and 3000 pixels to its left.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  struct Case {
    const char* what;
    wxPoint saved;
    bool kept;
  };
  const Case cases[] = {
      {"on the screen", screen.GetTopLeft() + wxPoint(20, 30), true},
      {"beyond the screen", screen.GetBottomRight() + wxPoint(100, 100), false},
      {"left of the screen", screen.GetTopLeft() - wxPoint(3000, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValidatorPreferences& stored = Preferences::Instance().BeginChange();
    stored.SetMainFormWidth(800);
    stored.SetMainFormHeight(600);
    stored.SetMainFormLeft(c.saved.x);
    stored.SetMainFormTop(c.saved.y);
    Window window;
    // 800 by 600 is above the minimum in both dimensions, so only the position differs between the
    // cases.
    SettleSize(window.get(), wxSize(800, 600));
    const wxRect area = wxDisplay(window.get()).GetClientArea();
    // Where a refused position ends up: centred in the client area of the window's display,
    // computed as in the size test above.
    const wxPoint centred(area.x + (area.width - 800) / 2, area.y + (area.height - 600) / 2);
    EXPECT_EQ(window->GetPosition(), c.kept ? c.saved : centred);
  }
}

TEST(MainWindow, ExitSavesTheSizeAndTheListForTheNextStart) {
  // Without the lists the tests before opened.
  guitest::PrepareProgram();
  // Recent lists are emptied so the saved file holds only this test's list, as RecentList1.
  Preferences::Instance().BeginChange().SetRecentLists({});
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  wxPoint position;
  {
    // The window lives in this block so that the checks after it read what Exit wrote, not the
    // state of a window still open.
    Window window;
    CheckList(window.get(), list);
    // Resized to 1000 by 720 and waited for, so Exit has that size to save. The position is read
    // afterwards, once the frame has settled.
    window->SetSize(1000, 720);
    SettleSize(window.get(), wxSize(1000, 720));
    position = window->GetPosition();
    bool destroyed = false;
    // wxEVT_DESTROY also comes from child windows, hence the check on the event object. Skip lets
    // other handlers of the event run too.
    window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == window.get()) destroyed = true;
      event.Skip();
    });
    // Exit closes the frame. The destruction happens among the pending events that ProcessPending
    // handles next.
    guitest::Command(window.get(), kCommandExit);
    guitest::ProcessPending();
    EXPECT_TRUE(destroyed);
    // Forget is called only when the destroy event was seen. If Exit left the frame alive, the
    // wrapper keeps it.
    if (destroyed) window.Forget();
  }
  // The preferences file is compared byte for byte. Keys come in alphabetical order, values are in
  // double quotes, and the list path appears twice: as FilePath and as the first recent list.
  EXPECT_EQ(ReadBytes(PreferencesFilePath()),
            "FileVersion=3.0\n\n[ValidatorPreferences]\n\nFilePath=\"" + list +
                "\"\nMainFormHeight=\"720\"\nMainFormLeft=\"" + std::to_string(position.x) +
                "\"\nMainFormTop=\"" + std::to_string(position.y) +
                "\"\nMainFormWidth=\"1000\"\nRecentList1=\"" + list + "\"\n");

  // A new window reads the file Exit just wrote and takes 1000 by 720 again.
  Window reopened;
  SettleSize(reopened.get(), wxSize(1000, 720));
  EXPECT_EQ(reopened->GetSize(), wxSize(1000, 720));
}

// ---- Check List ----

TEST(MainWindow, CheckListShowsTheListAndItsStatistics) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: examples/customers.csv itself
    std::string statistics;
    std::vector<Row> rows;
  };
  // One list and what checking it must show: the exact statistics text and the rows of the All
  // view.
  const Case cases[] = {
      {"customers.csv",
       "",
       "FileType:  \ttext/csv; charset=utf-8\n"
       "LineBreak:  \tDOS\n"
       "CSV-Header:\ttrue\n"
       "ByteCount:  \t428\n"
       "CharCount:  \t415\n"
       "LineCount:  \t11\n"
       "Separator:  \t;\n"
       "PhoneColumn:  \t1\n"
       "CountryColumn:\t2\n"
       "Bad Addresses:\t0 Lines\n"
       "Duplicates:\t2 Lines\n"
       "Need Validate:\t8 Lines\n",
       // Row labels count the numbers, not the header line.
       {{"1", "Need Online Validate", "DE", "+49 30 9012345"},
        {"2", "Need Online Validate", "AT", "+43 1 5123456"},
        {"3", "Need Online Validate", "CH", "+41 44 6543210"},
        {"4", "Duplicate", "DE", "+49 30 9012345"},
        {"5", "Need Online Validate", "US", "(212) 555-0147"},
        {"6", "Need Online Validate", "GB", "+44 20 7946 0958"},
        {"7", "Need Online Validate", "FR", "+33 1 4020 5050"},
        {"8", "Duplicate", "US", "(212) 555-0147"},
        {"9", "Need Online Validate", "DE", "+49 89 2154321"},
        {"10", "Need Online Validate", "DE", "n/a"}}},
      {"numbers.txt",
       kFiveNumbers,
       kFiveNumbersStatistics,
       {{"1", "Need Online Validate", "", "+49 30 1111111"},
        {"2", "Need Online Validate", "", "+49 30 2222222"},
        {"3", "Need Online Validate", "", "+49 30 3333333"},
        {"4", "Duplicate", "", "+49 30 2222222"},
        {"5", "Need Online Validate", "", "+49 30 5555555"}}},
      // An empty file still gets its statistics.
      {"empty.txt",
       std::string(),
       "FileType:  \ttext/plain; charset=us-ascii\n"
       "LineBreak:  \tUnix\n"
       "CSV-Header:\tfalse\n"
       "ByteCount:  \t0\n"
       "CharCount:  \t0\n"
       "LineCount:  \t0\n"
       "Bad Addresses:\t0 Lines\n"
       "Duplicates:\t0 Lines\n"
       "Need Validate:\t0 Lines\n",
       {}},
  };
  // One folder for all cases. Every case except customers.csv writes its bytes into it;
  // customers.csv is read from the examples folder.
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string list = Example(c.name);
    // customers.csv is the example itself, so its empty bytes field is never written.
    if (std::string(c.name) != "customers.csv") {
      list = folder / c.name;
      WriteBytes(list, c.bytes);
    }
    Window window;
    guitest::DialogSeen fileDialog;
    const InfoSeen info = CheckList(window.get(), list, &fileDialog);

    // The file dialog must come once, with this title, these filters and an open style. The style
    // is masked to the open, save and must-exist bits, so other style bits do not matter.
    EXPECT_EQ(fileDialog.count, 1);
    EXPECT_EQ(fileDialog.title, "Load Address List");
    EXPECT_EQ(fileDialog.wildcard,
              "Phone lists (*.csv;*.txt;*.tsv;*.job)|*.csv;*.txt;*.tsv;*.job|"
              "Text file|*.txt|CSV file|*.csv|All files (*)|*");
    EXPECT_EQ(fileDialog.style & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.title, "Phone List Info");
    EXPECT_EQ(info.text.utf8_string(), c.statistics);
    // The title is the program's name, a dash and the file's name without its folder.
    EXPECT_EQ(window->GetTitle(), wxString::FromUTF8("Tarnwick - " + std::string(c.name)));
    EXPECT_EQ(GridRows(window.get()), c.rows);
    // The path just checked becomes the remembered list in the current preferences.
    EXPECT_EQ(std::string(Preferences::Instance().Current().GetFilePath()), list);
  }
}

TEST(MainWindow, CheckListReturnsToShowAll) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  CheckList(window.get(), list);
  // Duplicates is chosen from the toolbar and leaves one row. Checking the list again must bring
  // back Show All with all five rows, not keep the earlier view.
  guitest::ToolClick(window.get(), kCommandShowDuplicates);
  ASSERT_EQ(GridRows(window.get()).size(), 1u);

  CheckList(window.get(), list);
  EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowAll));
  EXPECT_EQ(PressedViewTools(window.get()), OnlyView(kCommandShowAll));
  EXPECT_EQ(GridRows(window.get()).size(), 5u);
}

// The cancelled dialog had other.txt chosen. Title, remembered path, view and rows must all still
// describe numbers.txt in the Duplicates view.
TEST(MainWindow, CancellingCheckListChangesNothing) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  const std::string other = folder / "other.txt";
  WriteBytes(list, kFiveNumbers);
  WriteBytes(other, "+49 30 7777777\n");
  Window window;
  CheckList(window.get(), list);
  guitest::Command(window.get(), kCommandShowDuplicates);

  // No information dialog may follow the cancelled file dialog.
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandLoadList),
                guitest::FileDialogAnswer(other, wxID_CANCEL));
  EXPECT_EQ(window->GetTitle(), "Tarnwick - numbers.txt");
  EXPECT_EQ(std::string(Preferences::Instance().Current().GetFilePath()), list);
  EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowDuplicates));
  EXPECT_EQ(PressedViewTools(window.get()), OnlyView(kCommandShowDuplicates));
  EXPECT_EQ(GridRows(window.get()), (std::vector<Row>{{"4", "Duplicate", "", "+49 30 2222222"}}));
}

TEST(MainWindow, AListThatCannotBeReadIsToldAndTheShownListStays) {
  // spoil changes the chosen file while the file dialog is still open. The dialog then returns a
  // path that can no longer be read as a list.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> spoil;  // while the dialog is open
    const char* reason;
  };
  const Case cases[] = {
      {"vanished", [](const std::string& path) { std::filesystem::remove(path); },
       "No such file or directory"},
      {"a folder now",
       [](const std::string& path) {
         // Putting a folder where the file was makes the open fail with "Is a directory" rather
         // than with a missing file.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.txt";
    const std::string other = folder / "other.txt";
    WriteBytes(list, kFiveNumbers);
    WriteBytes(other, "+49 30 7777777\n");
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), kCommandShowDuplicates);
    // The rows of the Duplicates view before the failed load. They must still be shown afterwards.
    const std::vector<Row> rows = GridRows(window.get());

    // No information dialog follows the error.
    guitest::DialogSeen box;
    // The answer's callback spoils the file before the dialog returns OK. After that only the
    // error box is expected, so an information dialog would be unexpected and fail the test.
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandLoadList),
                  guitest::FileDialogAnswer(other, wxID_OK, nullptr, [&] { c.spoil(other); }),
                  guitest::MessageBoxAnswer(wxID_OK, &box));
    EXPECT_EQ(box.count, 1);
    // The message joins a fixed sentence with the error of the failed open, which names the path,
    // the mode and the system's reason.
    EXPECT_EQ(box.message.utf8_string(), "The list could not be loaded:\nCannot open file " +
                                             other + " mode=read (" + c.reason + ")");
    EXPECT_EQ(box.title, "Tarnwick");
    // Masking with the button and icon bits must leave exactly OK and the error icon. An extra
    // Cancel button or another icon would fail the check.
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
    EXPECT_EQ(box.parent, window.get());
    EXPECT_EQ(window->GetTitle(), "Tarnwick - numbers.txt");
    EXPECT_EQ(std::string(Preferences::Instance().Current().GetFilePath()), list);
    EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowDuplicates));
    EXPECT_EQ(GridRows(window.get()), rows);
  }
}

// ---- Check Numbers Offline ----

// A valid German mobile and a valid US number, two numbers that cannot be
// phone numbers, and a repeat of the first.
const std::string kOfflineList =
    "Phone;Country\r\n"
    "+49 151 23456789;DE\r\n"
    "(201) 555-0123;US\r\n"
    "n/a;DE\r\n"
    "12;DE\r\n"
    "+49 151 23456789;DE\r\n";
// kOfflineList's statistics after the offline check. The 91 bytes are six lines of 15, 21, 19, 8,
// 7 and 21 bytes, the header among them. "n/a" and "12" become bad, the repeat stays a duplicate,
// and the two valid numbers still need validating. All five records count as checked offline.
const std::string kOfflineStatistics =
    "FileType:  \ttext/csv; charset=us-ascii\n"
    "LineBreak:  \tDOS\n"
    "CSV-Header:\ttrue\n"
    "ByteCount:  \t91\n"
    "CharCount:  \t85\n"
    "LineCount:  \t6\n"
    "Separator:  \t;\n"
    "PhoneColumn:  \t1\n"
    "CountryColumn:\t2\n"
    "Bad Addresses:\t2 Lines\n"
    "Duplicates:\t1 Lines\n"
    "Need Validate:\t2 Lines\n"
    "Checked Offline:\t5 Lines\n"
    "Same Number:\t0 Lines\n";
// Before the offline check, every record except the repeat shows as needing online validation,
// even the two that cannot be phone numbers.
const std::vector<Row> kOfflineRowsBefore = {
    {"1", "Need Online Validate", "DE", "+49 151 23456789"},
    {"2", "Need Online Validate", "US", "(201) 555-0123"},
    {"3", "Need Online Validate", "DE", "n/a"},
    {"4", "Need Online Validate", "DE", "12"},
    {"5", "Duplicate", "DE", "+49 151 23456789"}};
// After the check only rows 3 and 4 change, to Invalid. The two valid numbers and the duplicate
// keep their earlier result.
const std::vector<Row> kOfflineRowsAfter = {kOfflineRowsBefore[0],
                                            kOfflineRowsBefore[1],
                                            {"3", "Invalid", "DE", "n/a"},
                                            {"4", "Invalid", "DE", "12"},
                                            kOfflineRowsBefore[4]};

// What the progress dialog showed.
struct ProgressSeen {
  // text is the dialog's progress line. gaugeValue stays -1 if no gauge is among the dialog's
  // children.
  std::string text;
  bool gaugeShown = false;
  int gaugeValue = -1;
};

// What Check Numbers Offline showed while it ran and when it ended.
struct OfflineCheckSeen {
  bool windowDisabled = false;  // while the check ran
  ProgressSeen first;           // as the command left the progress dialog
  ProgressSeen last;            // when the worker's end arrived
  InfoSeen info;
};

// The status of every record of the window's list.
std::vector<int32_t> RecordStatuses(MainWindow* window) {
  std::vector<int32_t> statuses;
  // Reads the status of every record in the model, whatever the current view shows, so tests can
  // compare the whole list before and after a command.
  const ValidatorListModel& model = window->GetTable()->GetModel();
  for (size_t record = 0; record < model.GetRecordCount(); ++record) {
    statuses.push_back(model.RecordStatus(record));
  }
  return statuses;
}

ProgressSeen Progress(OfflineCheckDialog* dialog) {
  ProgressSeen seen;
  seen.text = dialog->GetTextLabel()->GetLabel().utf8_string();
  // The gauge is found among the dialog's direct children by its type. If there were several, the
  // last one found would win.
  for (wxWindow* child : dialog->GetChildren()) {
    auto* gauge = dynamic_cast<wxGauge*>(child);
    if (gauge == nullptr) continue;
    seen.gaugeShown = gauge->IsShown();
    seen.gaugeValue = gauge->GetValue();
  }
  return seen;
}

// Sends Check Numbers Offline from the menu or the toolbar; returns the
// progress dialog it opened.
OfflineCheckDialog* StartOfflineCheck(MainWindow* window, bool fromToolbar) {
  if (fromToolbar) {
    guitest::ToolClick(window, kCommandCheckOffline);
  } else {
    guitest::Command(window, kCommandCheckOffline);
  }
  // Returns null when no progress dialog is found; CheckOffline reports that as a failure.
  return FindOfflineCheckDialog(window);
}

// Runs the event loop until the progress dialog is gone.
bool RunUntilOfflineCheckEnded(MainWindow* window) {
  // The check counts as ended once the progress dialog is gone. The result is RunUntil's answer,
  // which callers expect to be true.
  return guitest::RunUntil([window] { return FindOfflineCheckDialog(window) == nullptr; });
}

// Check Numbers Offline to its end, the information dialog closed.
OfflineCheckSeen CheckOffline(MainWindow* window, bool fromToolbar = false) {
  OfflineCheckSeen seen;
  // The whole run, from the command to the dialog's end, sits in one lambda so that wxTEST_DIALOG
  // can expect the information dialog that comes when the check ends.
  auto run = [&] {
    OfflineCheckDialog* dialog = StartOfflineCheck(window, fromToolbar);
    if (dialog == nullptr) {
      ADD_FAILURE() << "no progress dialog";
      return;
    }
    // Read right after the command returns and before the event loop runs again. This is the state
    // the command itself leaves: the main window disabled and the progress at 0.
    seen.windowDisabled = !window->IsEnabled();
    seen.first = Progress(dialog);
    // Bound handlers run before the dialog's own: the last report is shown.
    dialog->Bind(wxEVT_FW_NOTIFICATION, [&seen, dialog](wxFWNotificationEvent& event) {
      // Only the worker's returned event is recorded. Other notifications pass through untouched.
      if (event.GetNotification().GetCode() == FWThread::kEventReturned) {
        seen.last = Progress(dialog);
      }
      event.Skip();
    });
    EXPECT_TRUE(RunUntilOfflineCheckEnded(window));
  };
  wxTEST_DIALOG(run(), InfoDialogAnswer(&seen.info));
  return seen;
}

TEST(MainWindow, CommandsOnTheListWaitForAList) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kOfflineList);
  Window window;
  // Reads the menu item and the toolbar tool of one command after an update-UI pass. Both are
  // returned as a pair, so one comparison checks both places.
  auto enabled = [&](int id) {
    window->UpdateWindowUI();
    return std::vector<bool>{window->GetMenuBar()->IsEnabled(id),
                             window->GetToolBar()->GetToolEnabled(id)};
  };
  // With no list, Check Numbers Offline and Save View As List are disabled in both places. After
  // Check List both must be enabled.
  for (int id : {kCommandCheckOffline, kCommandSaveList}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(enabled(id), std::vector<bool>(2, false));
  }
  CheckList(window.get(), list);
  for (int id : {kCommandCheckOffline, kCommandSaveList}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(enabled(id), std::vector<bool>(2, true));
  }
}

// File > Close List empties the grid, the title and the list information;
// the commands on a list wait for the next one; Ctrl+I brings the
// information of a list back after it was closed.
TEST(MainWindow, CloseListEmptiesTheWindow) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  // The list is loaded here outside wxTEST_DIALOG. The information window stays open for the
  // checks that follow.
  window->OpenList(list);
  guitest::WaitForListWork();
  ValidatorInfoDialog* info = window->GetListInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsShown());
  EXPECT_EQ(info->GetText()->GetValue().utf8_string(), kFiveNumbersStatistics);
  // Hidden as its Close button does, Ctrl+I shows it again.
  info->Close();
  EXPECT_FALSE(info->IsShown());
  guitest::Command(window.get(), kCommandListInfo);
  EXPECT_TRUE(info->IsShown());

  // From here on the window must look as it did before any list, while the information object
  // survives, emptied.
  guitest::Command(window.get(), kCommandCloseList);
  EXPECT_EQ(window->GetTitle(), "Tarnwick");
  EXPECT_TRUE(GridRows(window.get()).empty());
  EXPECT_FALSE(window->GetTable()->GetModel().HasList());
  EXPECT_FALSE(info->IsShown());
  EXPECT_EQ(info->GetText()->GetValue(), "");
  EXPECT_EQ(window->GetStatusBar()->GetStatusText(0), "Ready.");
  window->UpdateWindowUI();
  // The commands that need a list are disabled again once it is closed, as read after the
  // update-UI pass above.
  for (int id : {kCommandCloseList, kCommandListInfo, kCommandSaveList, kCommandReload}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(id));
  }
  // Ctrl+I without a list shows nothing.
  guitest::Command(window.get(), kCommandListInfo);
  EXPECT_FALSE(info->IsShown());
}

TEST(MainWindow, CheckNumbersOfflineMarksBadNumbersAndAppliesTheViewAgain) {
  struct Case {
    int view;  // shown while the check runs
    bool fromToolbar;
    std::vector<Row> rows;  // after the check
  };
  // Each view once, menu and toolbar alternating. After the check Bad Numbers shows rows 3 and 4,
  // Duplicates shows row 5, and Need Validate shows only the two valid numbers.
  const Case cases[] = {
      {kCommandShowAll, false, kOfflineRowsAfter},
      {kCommandShowBads, true, {kOfflineRowsAfter[2], kOfflineRowsAfter[3]}},
      {kCommandShowDuplicates, false, {kOfflineRowsAfter[4]}},
      {kCommandShowNeedValidate, true, {kOfflineRowsAfter[0], kOfflineRowsAfter[1]}},
  };
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kOfflineList);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + (c.fromToolbar ? " from the toolbar" : " from the menu"));
    Window window;
    CheckList(window.get(), list);
    ASSERT_EQ(GridRows(window.get()), kOfflineRowsBefore);
    // The view is chosen before the check. The test then shows that the check applies the current
    // view again to the new results.
    guitest::Command(window.get(), c.view);

    const OfflineCheckSeen seen = CheckOffline(window.get(), c.fromToolbar);
    EXPECT_TRUE(seen.windowDisabled);
    // The progress line counts records, not file lines: five numbers, with the header left out.
    // The gauge goes from 0 at the start to 100 at the end.
    EXPECT_EQ(seen.first.text, "Checking 0 of 5 numbers...");
    EXPECT_TRUE(seen.first.gaugeShown);
    EXPECT_EQ(seen.first.gaugeValue, 0);
    EXPECT_EQ(seen.last.text, "Checking 5 of 5 numbers...");
    EXPECT_TRUE(seen.last.gaugeShown);
    EXPECT_EQ(seen.last.gaugeValue, 100);
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_EQ(seen.info.count, 1);
    EXPECT_EQ(seen.info.title, "Phone List Info");
    EXPECT_EQ(seen.info.text.utf8_string(), kOfflineStatistics);
    EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(c.view));
    EXPECT_EQ(PressedViewTools(window.get()), OnlyView(c.view));
    EXPECT_EQ(GridRows(window.get()), c.rows);
  }
}

TEST(MainWindow, AfterTheOfflineCheckOtherSpellingsOfANumberAreDuplicates) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  // Three records whose texts differ; the first has an empty country, the second DE and the third
  // AT. Before the offline check no two texts are equal, so Duplicates is empty.
  WriteBytes(list, "Phone;Country\n+49 30 901820;\n030 901820;DE\n+49-30-901820;AT\n");
  Window window;
  CheckList(window.get(), list);
  guitest::Command(window.get(), kCommandShowDuplicates);
  EXPECT_TRUE(GridRows(window.get()).empty());

  const OfflineCheckSeen seen = CheckOffline(window.get(), false);
  // After the check, rows 2 and 3 count as duplicates and as the same number as row 1. Only row 1
  // still needs validation, and all three records were checked offline.
  EXPECT_TRUE(seen.info.text.utf8_string().ends_with(
      "Duplicates:\t2 Lines\nNeed Validate:\t1 Lines\nChecked Offline:\t3 Lines\n"
      "Same Number:\t2 Lines\n"))
      << seen.info.text.utf8_string();
  // Row 1 stays out of Duplicates; its first occurrence is not itself a duplicate.
  EXPECT_EQ(GridRows(window.get()), (std::vector<Row>{{"2", "Duplicate", "DE", "030 901820"},
                                                      {"3", "Duplicate", "AT", "+49-30-901820"}}));
}

TEST(MainWindow, AViewSavedAfterTheOfflineCheckCarriesTheResults) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kOfflineList);
  Window window;
  CheckList(window.get(), list);
  CheckOffline(window.get());
  const std::string saved = folder / "saved.csv";
  SaveView(window.get(), saved);
  // The offline results appear as extra columns. The invalid numbers get INVALID with the other
  // result columns empty. The repeat gets DUPLICATE with the same results as its first occurrence.
  // Lines are separated by CR LF, like the list's own, and the last line has no line break.
  EXPECT_EQ(ReadBytes(saved),
            kSavedHeader +
                "\r\n"
                "+49 151 23456789;DE;UNKNOWN;MOBILE;01512 3456789;+49 1512 3456789;DE;Germany\r\n"
                "(201) 555-0123;US;UNKNOWN;FIXED_LINE_OR_MOBILE;(201) 555-0123;+1 201-555-0123;"
                "US;New Jersey\r\n"
                "n/a;DE;INVALID;;;;;\r\n"
                "12;DE;INVALID;;;;;\r\n"
                "+49 151 23456789;DE;DUPLICATE;MOBILE;01512 3456789;+49 1512 3456789;DE;Germany");
}

TEST(MainWindow, CancellingTheOfflineCheckChangesNothing) {
  // Two ways of cancelling: the Cancel button, and closing the dialog.
  struct Case {
    const char* how;
    std::function<void(OfflineCheckDialog*)> cancel;
  };
  const Case cases[] = {
      {"Cancel",
       [](OfflineCheckDialog* dialog) {
         // The click is built by hand, with the button as the event object, and processed by the
         // button's own handler, as a real click would be.
         wxWindow* button = dialog->FindWindow(wxID_CANCEL);
         wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
         click.SetEventObject(button);
         button->GetEventHandler()->ProcessEvent(click);
       }},
      {"closing the dialog", [](OfflineCheckDialog* dialog) { dialog->Close(); }},
  };
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kOfflineList);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Window window;
    const InfoSeen loaded = CheckList(window.get(), list);
    guitest::Command(window.get(), kCommandShowBads);
    // The record statuses before the check, compared again after the cancel.
    const std::vector<int32_t> statuses = RecordStatuses(window.get());

    // The check starts when the event loop runs again, after the Cancel: its
    // first report stops it.
    OfflineCheckDialog* dialog = StartOfflineCheck(window.get(), false);
    ASSERT_NE(dialog, nullptr);
    c.cancel(dialog);
    // Right after the cancel, the dialog is still shown and marked cancelled, and the main window
    // stays disabled until the run ends.
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->WasCancelled());
    EXPECT_FALSE(window->IsEnabled());
    // No information dialog may follow.
    EXPECT_TRUE(RunUntilOfflineCheckEnded(window.get()));

    EXPECT_TRUE(window->IsEnabled());
    // Nothing of the cancelled check is kept. The statuses are the same, the list is not marked as
    // checked offline, and the statistics are those of the load. Bad Numbers stays empty because
    // no number was marked bad.
    EXPECT_EQ(RecordStatuses(window.get()), statuses);
    EXPECT_FALSE(window->GetTable()->GetModel().IsCheckedOffline());
    EXPECT_EQ(window->GetTable()->GetStatisticsText(), loaded.text.utf8_string());
    EXPECT_EQ(GridRows(window.get()), std::vector<Row>{});
    EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowBads));
  }
}

// ---- Views ----

TEST(MainWindow, ViewsFromTheMenuAndTheToolbarStayInStep) {
  const std::vector<Row> all = {{"1", "Need Online Validate", "", "+49 30 1111111"},
                                {"2", "Need Online Validate", "", "+49 30 2222222"},
                                {"3", "Need Online Validate", "", "+49 30 3333333"},
                                {"4", "Duplicate", "", "+49 30 2222222"},
                                {"5", "Need Online Validate", "", "+49 30 5555555"}};
  // The Duplicates view of kFiveNumbers: only row 4, the repeat of row 2.
  const std::vector<Row> duplicates = {{"4", "Duplicate", "", "+49 30 2222222"}};
  const std::vector<Row> needValidate = {all[0], all[1], all[2], all[4]};
  struct Step {
    int view;
    bool fromToolbar;
    const std::vector<Row>* rows;
  };
  // The Bad Numbers view before any offline check: nothing is bad yet, so it is empty.
  const std::vector<Row> none;
  // Each view from both places, through 5 to 1 to 0 rows and back.
  const Step steps[] = {
      {kCommandShowDuplicates, false, &duplicates},
      {kCommandShowNeedValidate, true, &needValidate},
      {kCommandShowBads, false, &none},
      {kCommandShowAll, true, &all},
      {kCommandShowDuplicates, true, &duplicates},
      {kCommandShowAll, false, &all},
      {kCommandShowNeedValidate, false, &needValidate},
      {kCommandShowBads, true, &none},
      {kCommandShowNeedValidate, true, &needValidate},
  };
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  CheckList(window.get(), list);
  // Each step changes the view from one place only. Both the menu and the toolbar must then show
  // it, so a handler that updates only its own control fails here.
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.view) +
                 (step.fromToolbar ? " from the toolbar" : " from the menu"));
    if (step.fromToolbar) {
      guitest::ToolClick(window.get(), step.view);
    } else {
      guitest::Command(window.get(), step.view);
    }
    EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(step.view));
    EXPECT_EQ(PressedViewTools(window.get()), OnlyView(step.view));
    EXPECT_EQ(GridRows(window.get()), *step.rows);
  }
}

// ---- A list that changes on disk ----

// A list with a header and DOS line breaks whose third number repeats the
// second, and what can become of its file while it is shown.
const std::string kShownList =
    "Phone;Country\r\n+49 30 1111111;DE\r\n+49 30 2222222;DE\r\n+49 30 2222222;DE\r\n";
// One thing that can happen to the shown file.
struct DiskChange {
  const char* what;
  std::optional<std::string> bytes;  // none: the file is deleted
};
// Three changes: a different list; the first 30 bytes of the shown list, which are the 15-byte
// header and then "+49 30 1111111;"; and deleting the file.
const DiskChange kDiskChanges[] = {
    {"rewritten", std::string("Phone;Country\r\n+1 999;US\r\n")},
    {"cut short", kShownList.substr(0, 30)},
    {"deleted", std::nullopt},
};

// Overwrites the file with the new bytes, or deletes it when there are none.
void ChangeOnDisk(const std::string& path, const DiskChange& change) {
  if (change.bytes.has_value()) {
    WriteBytes(path, *change.bytes);
  } else {
    std::filesystem::remove(path);
  }
}

// The notice names the file without its folder; the tests pass "numbers.csv".
std::string ChangeNotice(const std::string& name) {
  return name +
         " has changed on disk since it was checked. The grid shows the list as it was "
         "checked; reload it to check what the file holds now.";
}

// The refusal names the list by its full path.
std::string SavingRefused(const std::string& path) {
  return "The list " + path +
         " has changed on disk since it was checked.\nCheck the list again, then save the view.";
}

TEST(MainWindow, AListChangedOnDiskKeepsItsRowsInEveryViewAndSaysSo) {
  struct Shown {
    int view;
    std::vector<Row> rows;
    const char* status;
  };
  // The rows and the status line each view must show while the file stays changed; in every view
  // the rows are those of the list as checked. The status counts 4 lines, the header included, and
  // the number in brackets is how many rows the view shows.
  const Shown shown[] = {
      {kCommandShowDuplicates,
       {{"3", "Duplicate", "DE", "+49 30 2222222"}},
       "4 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 2 to validate \u00b7 showing Duplicates "
       "(1)"},
      {kCommandShowBads,
       {},
       "4 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 2 to validate \u00b7 showing Bad Numbers "
       "(0)"},
      {kCommandShowAll,
       {{"1", "Need Online Validate", "DE", "+49 30 1111111"},
        {"2", "Need Online Validate", "DE", "+49 30 2222222"},
        {"3", "Duplicate", "DE", "+49 30 2222222"}},
       "4 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 2 to validate \u00b7 showing All (3)"},
      {kCommandShowNeedValidate,
       {{"1", "Need Online Validate", "DE", "+49 30 1111111"},
        {"2", "Need Online Validate", "DE", "+49 30 2222222"}},
       "4 lines \u00b7 1 duplicate \u00b7 0 bad \u00b7 2 to validate \u00b7 showing Need Validate "
       "(2)"},
  };
  for (const DiskChange& change : kDiskChanges) {
    SCOPED_TRACE(change.what);
    TempFolder folder;
    const std::string list = folder / "numbers.csv";
    WriteBytes(list, kShownList);
    Window window;
    CheckList(window.get(), list);
    // A list that was just checked has an empty notice.
    EXPECT_EQ(window->GetChangeNotice(), "");
    ChangeOnDisk(list, change);

    for (const Shown& view : shown) {
      SCOPED_TRACE(view.view);
      // Each view change finds the file changed and sets the notice, whichever of the three
      // changes was made.
      guitest::Command(window.get(), view.view);
      EXPECT_EQ(GridRows(window.get()), view.rows);
      EXPECT_EQ(window->GetChangeNotice().utf8_string(), ChangeNotice("numbers.csv"));
      EXPECT_EQ(window->GetStatusBar()->GetStatusText(0).utf8_string(), view.status);
    }

    // Saving refuses, and writes nothing.
    guitest::DialogSeen box;
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::MessageBoxAnswer(wxID_OK, &box));
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.message.utf8_string(), SavingRefused(list));
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_WARNING);
    // Nothing is written beside the list. When the list was deleted, the folder is left empty.
    EXPECT_EQ(FolderEntries(folder.Path()),
              change.bytes ? std::vector<std::string>{"numbers.csv"} : std::vector<std::string>{});

    // Back as it was, the next view says nothing.
    WriteBytes(list, kShownList);
    // Writing the same bytes back is enough for the next view change to clear the notice.
    guitest::Command(window.get(), kCommandShowDuplicates);
    EXPECT_EQ(window->GetChangeNotice(), "");
  }
}

TEST(MainWindow, ReloadReadsTheListAgainAsCheckListWouldKeepingTheView) {
  struct Case {
    const char* what;
    std::function<void(MainWindow*)> reload;
  };
  const Case cases[] = {
      {"from the menu", [](MainWindow* window) { guitest::Command(window, kCommandReload); }},
      {"from the notice's button",
       [](MainWindow* window) {
         // The reload button belongs to the notice, a wxInfoBar among the frame's children. The
         // command is sent as a button event from it.
         for (wxWindow* child : window->GetChildren()) {
           if (auto* notice = dynamic_cast<wxInfoBar*>(child)) {
             guitest::Command(notice, kCommandReload, wxEVT_BUTTON);
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.csv";
    WriteBytes(list, kShownList);
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), kCommandShowNeedValidate);
    // The new file holds four records: "+1 999" at rows 1, 2 and 4, and "+1 888" at row 3. So rows
    // 2 and 4 are duplicates and two numbers need validating.
    WriteBytes(list, "Phone;Country\r\n+1 999;US\r\n+1 999;US\r\n+1 888;US\r\n+1 999;US\r\n");
    guitest::Command(window.get(), kCommandShowDuplicates);
    ASSERT_NE(window->GetChangeNotice(), "");

    InfoSeen info;
    // Reloading shows the information dialog, just as Check List does.
    wxTEST_DIALOG(c.reload(window.get()), InfoDialogAnswer(&info));
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.title, "Phone List Info");
    EXPECT_TRUE(info.text.utf8_string().ends_with(
        "Bad Addresses:\t0 Lines\nDuplicates:\t2 Lines\nNeed Validate:\t2 Lines\n"))
        << info.text.utf8_string();
    EXPECT_EQ(GridRows(window.get()), (std::vector<Row>{{"2", "Duplicate", "US", "+1 999"},
                                                        {"4", "Duplicate", "US", "+1 999"}}));
    // Unlike Check List, reloading keeps the Duplicates view that was chosen.
    EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowDuplicates));
    EXPECT_EQ(PressedViewTools(window.get()), OnlyView(kCommandShowDuplicates));
    EXPECT_EQ(window->GetChangeNotice(), "");
    // "5 lines" counts the header with the four records, and with two duplicates the status uses
    // the plural.
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(0).utf8_string(),
              "5 lines \u00b7 2 duplicates \u00b7 0 bad \u00b7 2 to validate \u00b7 showing "
              "Duplicates (2)");

    // Now the view is saved as the file holds it.
    const std::string saved = folder / "saved.csv";
    // After the reload the notice is gone, so saving goes straight through. The saved file holds
    // the two duplicate rows of the new content.
    SaveView(window.get(), saved);
    EXPECT_EQ(ReadBytes(saved),
              "Phone;Country;Status;Line Type;Format National;Format International;Country;"
              "Location\r\n+1 999;US;DUPLICATE;;;;;\r\n+1 999;US;DUPLICATE;;;;;");
  }
}

TEST(MainWindow, ReloadingADeletedListSaysWhyAndKeepsWhatIsShown) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, kShownList);
  Window window;
  auto enabled = [&] {
    window->UpdateWindowUI();
    return window->GetMenuBar()->IsEnabled(kCommandReload);
  };
  // Reload needs a list: it is disabled before Check List and enabled after. The last check shows
  // it stays enabled after a failed reload.
  EXPECT_FALSE(enabled());
  CheckList(window.get(), list);
  EXPECT_TRUE(enabled());
  guitest::Command(window.get(), kCommandShowDuplicates);
  std::filesystem::remove(list);
  // This view change after the deletion sets the change notice, which the failed reload must leave
  // in place.
  guitest::Command(window.get(), kCommandShowAll);
  const std::vector<Row> rows = GridRows(window.get());
  ASSERT_EQ(rows.size(), 3u);

  guitest::DialogSeen box;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandReload),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  // Reloading a deleted list fails exactly as loading it would, with the same message text.
  EXPECT_EQ(box.message.utf8_string(), "The list could not be loaded:\nCannot open file " + list +
                                           " mode=read (No such file or directory)");
  EXPECT_EQ(box.style & wxICON_MASK, wxICON_ERROR);
  EXPECT_EQ(GridRows(window.get()), rows);
  EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowAll));
  EXPECT_EQ(window->GetChangeNotice().utf8_string(), ChangeNotice("numbers.csv"));
  EXPECT_TRUE(enabled());
}

// ---- Save View As List ----

TEST(MainWindow, SaveDialogNamesTheViewAndFiltersByTheListsExtension) {
  struct Case {
    const char* listName;
    int view;
    const char* title;
    const char* filter;
    const char* suggested;
  };
  // Title and filter depend on the view and on the list's extension. Only lower-case ".csv" gets
  // the CSV filter; the other extensions here get the text filter. The suggested name is the
  // list's stem, a dash, the view's name and the filter's extension.
  const Case cases[] = {
      {"list.csv", kCommandShowAll, "Save Address List - Complete", "CSV file|*.csv",
       "list - Complete.csv"},
      {"list.txt", kCommandShowBads, "Save Address List - Bad Addresses", "Text file|*.txt",
       "list - Bad Addresses.txt"},
      // The name suggested has the filter's extension.
      {"list.CSV", kCommandShowDuplicates, "Save Address List - Duplicates", "Text file|*.txt",
       "list - Duplicates.txt"},
      {"list.tsv", kCommandShowNeedValidate, "Save Address List - Validate Addresses",
       "Text file|*.txt", "list - Validate Addresses.txt"},
  };
  // Before the first save, the dialog starts in the list's folder.
  guitest::PrepareProgram();
  // An empty save folder means no save has taken place yet, so the dialog starts in the list's
  // folder.
  Preferences::Instance().BeginChange().SetSaveFolder("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listName);
    TempFolder folder;
    const std::string list = folder / c.listName;
    WriteBytes(list, kFiveNumbers);
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), c.view);

    guitest::DialogSeen seen;
    // Answered with Cancel, so nothing is written. The dialog's settings are still recorded in
    // seen.
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(folder / "saved.csv", wxID_CANCEL, &seen));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.wildcard, c.filter);
    EXPECT_EQ(seen.filename, c.suggested);
    // The save dialog is asked to prompt before overwriting, so a name typed in full is confirmed
    // by the dialog itself.
    EXPECT_EQ(seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // It starts in the folder of the list.
    EXPECT_EQ(seen.directory, wxString::FromUTF8(folder.Path() + "/"));
    // Cancelled: nothing written.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{c.listName});
  }
}

TEST(MainWindow, SaveWritesTheViewByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;  // empty with an example's name: the example itself
    int view;
    std::string saved;
  };
  // numbers.txt has no header and no separator, so its view is saved with commas and no header
  // line. repeated.csv keeps its semicolons and CR LF.
  const Case cases[] = {
      {"repeated.csv", kRepeatedWithHeader, kCommandShowDuplicates,
       kSavedHeader + "\r\n555-1234;DE;DUPLICATE;;;;;"},
      {"numbers.txt", kFiveNumbers, kCommandShowDuplicates, "+49 30 2222222,DUPLICATE,,,,,"},
      // Fields with a quote or a byte above 0x7F are quoted; the text stays UTF-8.
      {"customers.csv", "", kCommandShowNeedValidate,
       "Phone;Country;Name;City;Status;Line Type;Format National;Format International;"
       "Country;Location\r\n"
       "+49 30 9012345;DE;Anna Becker;Berlin;UNKNOWN;;;;;\r\n"
       "+43 1 5123456;AT;Lukas Gruber;Wien;UNKNOWN;;;;;\r\n"
       "+41 44 6543210;Switzerland;Nina Keller;\"Z\xC3\xBCrich\";UNKNOWN;;;;;\r\n"
       "(212) 555-0147;840;Miller, John;New York;UNKNOWN;;;;;\r\n"
       "+44 20 7946 0958;gbr;Olivia Brown;London;UNKNOWN;;;;;\r\n"
       "+33 1 4020 5050;France;Camille Martin;Paris;UNKNOWN;;;;;\r\n"
       "+49 89 2154321;deu;\"Jonas \"\"JJ\"\" Wagner\";\"M\xC3\xBCnchen\";UNKNOWN;;;;;\r\n"
       "n/a;DE;Unknown;;UNKNOWN;;;;;"},
      // Empty views are saved too: of a list without records, of a list whose
      // records the view leaves out, and of a list with only its header.
      {"empty.txt", "", kCommandShowAll, ""},
      {"numbers.txt", kFiveNumbers, kCommandShowBads, ""},
      {"header.csv", "Phone;Country\r\n", kCommandShowAll, kSavedHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.view));
    TempFolder folder;
    std::string list = folder / c.name;
    if (std::string(c.name) == "customers.csv") {
      list = Example(c.name);
    } else {
      WriteBytes(list, c.bytes);
    }
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), c.view);
    const std::string saved = folder / "saved.csv";
    SaveView(window.get(), saved);
    // The file must exist even for an empty view. For empty.txt and for the Bad Numbers view of
    // numbers.txt, it holds no bytes at all.
    ASSERT_TRUE(std::filesystem::is_regular_file(saved));
    EXPECT_EQ(ReadBytes(saved), c.saved);
    // Saving leaves the list the program remembers alone.
    EXPECT_EQ(std::string(Preferences::Instance().Current().GetFilePath()), list);
  }
}

TEST(MainWindow, AFailedSaveShowsTheReasonAndKeepsWhatWasThere) {
  struct Case {
    const char* what;
    std::string target;                 // inside the folder
    std::optional<std::string> before;  // the target's content before saving
    bool folderGoes;                    // the target's folder goes while the dialog is open
    const char* reason;
  };
  // A name so long that the temporary file beside it cannot be named.
  const std::string longName = std::string(246, 'n') + ".csv";
  // "folder gone" removes the target's folder while the dialog is open. "existing file" uses a
  // name of 250 characters, within the usual 255-byte limit for a Linux file name, so only a
  // longer temporary name beside it fails; the older content must survive.
  const Case cases[] = {
      {"folder gone", "stick/saved.csv", std::nullopt, true, "No such file or directory"},
      {"existing file", longName, std::string("an older view\n"), false, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.txt";
    WriteBytes(list, kFiveNumbers);
    const std::string target = folder / c.target;
    // Only the existing-file case writes the target before saving.
    if (c.before) WriteBytes(target, *c.before);
    // The folder's entries before the window opens. The failed save must leave exactly these.
    const std::vector<std::string> entries = FolderEntries(folder.Path());
    const std::filesystem::path targetFolder = std::filesystem::path(target).parent_path();
    // For "stick/saved.csv" this creates the stick folder, which the answer's callback then
    // removes. For the long name the parent is the temporary folder itself.
    std::filesystem::create_directories(targetFolder);
    Window window;
    CheckList(window.get(), list);

    guitest::DialogSeen box;
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(target, wxID_OK, nullptr,
                                            [&] {
                                              if (c.folderGoes) {
                                                std::filesystem::remove(targetFolder);
                                              }
                                            }),
                  guitest::MessageBoxAnswer(wxID_OK, &box));
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.message.utf8_string(), "The view could not be saved as " + target +
                                             ":\nCannot open file " + target + " mode=write (" +
                                             c.reason + ")");
    EXPECT_EQ(box.title, "Tarnwick");
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
    EXPECT_EQ(box.parent, window.get());
    EXPECT_EQ(FolderEntries(folder.Path()), entries);
    if (c.before) {
      EXPECT_EQ(ReadBytes(target), *c.before);
    }
  }
}

TEST(MainWindow, SavingAViewOfAListChangedOnDiskAsksToCheckItAgain) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kFiveNumbers);
  Window window;
  CheckList(window.get(), list);
  // A sixth number is appended after the check, so the file no longer holds what was checked.
  WriteBytes(list, kFiveNumbers + "+49 30 6666666\n");
  guitest::Command(window.get(), kCommandShowDuplicates);

  // The message comes instead of the save dialog.
  guitest::DialogSeen box;
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(), "The list " + list +
                                           " has changed on disk since it was checked.\n"
                                           "Check the list again, then save the view.");
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_WARNING);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"numbers.txt"});
}

TEST(MainWindow, SavingReadsTheListAgainBeforeTheDialogAndBeforeWriting) {
  struct Case {
    const char* what;
    bool duringDialog;  // else before Save is chosen, with no view change since
    const DiskChange& change;
  };
  const Case cases[] = {
      {"rewritten before", false, kDiskChanges[0]},
      {"deleted before", false, kDiskChanges[2]},
      {"rewritten while the dialog is open", true, kDiskChanges[0]},
      {"cut short while the dialog is open", true, kDiskChanges[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.csv";
    WriteBytes(list, kShownList);
    Window window;
    CheckList(window.get(), list);
    const std::vector<Row> rows = GridRows(window.get());
    const std::string saved = folder / "saved.csv";

    guitest::DialogSeen fileDialog;
    guitest::DialogSeen box;
    // If the file changes during the dialog, the file dialog comes and the refusal follows it. If
    // it changed before, the refusal comes instead of the file dialog.
    if (c.duringDialog) {
      wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                    guitest::FileDialogAnswer(saved, wxID_OK, &fileDialog,
                                              [&] { ChangeOnDisk(list, c.change); }),
                    guitest::MessageBoxAnswer(wxID_OK, &box));
      EXPECT_EQ(fileDialog.count, 1);
    } else {
      ChangeOnDisk(list, c.change);
      wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                    guitest::MessageBoxAnswer(wxID_OK, &box));
    }
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.message.utf8_string(), SavingRefused(list));
    // Either way saved.csv is not created, the notice is set, and the grid keeps the rows of the
    // list as it was checked.
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(window->GetChangeNotice().utf8_string(), ChangeNotice("numbers.csv"));
    EXPECT_EQ(GridRows(window.get()), rows);
  }
}

TEST(MainWindow, SavingAViewOverTheListShownAsksFirstThenShowsWhatIsOnDisk) {
  struct Case {
    const char* what;
    int answer;
    std::string listAfter;
  };
  const Case cases[] = {
      {"No keeps the list", wxID_NO, kFiveNumbers},
      {"Yes replaces it", wxID_YES, "+49 30 2222222,DUPLICATE,,,,,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.txt";
    WriteBytes(list, kFiveNumbers);
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), kCommandShowDuplicates);
    const std::vector<Row> rowsBefore = GridRows(window.get());

    // The list's folder by another name counts as its folder.
    const std::string alias = folder / "alias";
    // The alias is a symbolic link to the list's folder. A path through it names the shown list
    // even though the path text differs.
    std::filesystem::create_directory_symlink(folder.Path(), alias);
    guitest::DialogSeen box;
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(alias + "/numbers.txt"),
                  guitest::MessageBoxAnswer(c.answer, &box));
    EXPECT_EQ(box.count, 1);
    // The question names the view and counts its rows, here the 1 row of Duplicates.
    EXPECT_EQ(box.message.utf8_string(),
              alias +
                  "/numbers.txt is the list shown in this window.\n"
                  "Replacing it keeps only the 1 rows of the view \"Duplicates\"; all other "
                  "lines of the list are lost.\n\n"
                  "Replace the list with this view?");
    EXPECT_EQ(box.title, "Tarnwick");
    // wxNO_DEFAULT makes No the default button of the question.
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxNO_DEFAULT | wxICON_MASK),
              wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    EXPECT_EQ(ReadBytes(list), c.listAfter);
    if (c.answer == wxID_NO) {
      EXPECT_EQ(GridRows(window.get()), rowsBefore);
      EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowDuplicates));
    } else {
      // The window shows the saved file as Check List would.
      EXPECT_EQ(GridRows(window.get()), ModelRows(list));
      // After Yes the list file holds only the view's line. The window shows that file as a
      // freshly loaded model would, under the list's name, with Show All.
      EXPECT_EQ(window->GetTitle(), "Tarnwick - numbers.txt");
      EXPECT_EQ(CheckedViewItems(window.get()), OnlyView(kCommandShowAll));
    }
  }
}

TEST(MainWindow, SavingAViewOverTheDataFileOfAJobListAsksFirst) {
  TempFolder folder;
  // A job list with a file of the same stem and the extension jcf beside it, and a numbers.txt
  // that holds the same two lines as the job file.
  WriteBytes(folder / "numbers.jcf", "#S1#\nSeparator=\";\"\nPhoneColumn=\"1\"\n");
  WriteBytes(folder / "numbers.txt", "555-0001\n555-0002\n");
  WriteBytes(folder / "numbers.job", "555-0001\n555-0002\n");
  Window window;
  CheckList(window.get(), folder / "numbers.job");
  guitest::DialogSeen box;
  // Saving over numbers.txt beside numbers.job brings the question, and after No the file still
  // holds its two lines.
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::FileDialogAnswer(folder / "numbers.txt"),
                guitest::MessageBoxAnswer(wxID_NO, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(ReadBytes(folder / "numbers.txt"), "555-0001\n555-0002\n");
}

// The dialog asks before replacing the file of a name typed with its
// extension; the extension the window adds to a name typed without one gets
// the same question, and No goes back to the dialog.
TEST(MainWindow, ANameTypedWithoutItsExtensionGetsTheFiltersAndTheSameQuestion) {
  struct Case {
    const char* what;
    const char* listName;
    const char* typed;
    int answer;           // to the question, when it comes
    const char* written;  // the file the view goes to; null when none
    bool asked;
  };
  // The window adds the filter's extension to a name typed without one: "saved" under list.tsv's
  // text filter becomes saved.txt. keep.csv exists, so "keep" under the CSV filter hits it and
  // brings the question. Under the text filter "keep" becomes keep.txt, which is new.
  const Case cases[] = {
      {"a new name gets .csv", "list.csv", "saved", wxID_YES, "saved.csv", false},
      {"a new name gets .txt", "list.tsv", "saved", wxID_YES, "saved.txt", false},
      {"No keeps the file and goes back", "list.csv", "keep", wxID_NO, nullptr, true},
      {"Yes replaces it", "list.csv", "keep", wxID_YES, "keep.csv", true},
      // GTK's dialog asks about a name typed in full itself.
      {"a name typed in full", "list.csv", "keep.csv", wxID_YES, "keep.csv", false},
      {"a file of the other extension is no concern", "list.txt", "keep", wxID_YES, "keep.txt",
       false},
  };
  const std::string older = "an older view\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / c.listName;
    WriteBytes(list, kFiveNumbers);
    WriteBytes(folder / "keep.csv", older);
    Window window;
    CheckList(window.get(), list);
    guitest::Command(window.get(), kCommandShowDuplicates);

    guitest::DialogSeen box;
    guitest::DialogSeen again;
    // The question and the second file dialog are both Optional. Each comes only in some cases,
    // and the counts checked below tell which ones came.
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(folder / c.typed),
                  guitest::MessageBoxAnswer(c.answer, &box).Optional(),
                  guitest::FileDialogAnswer("", wxID_CANCEL, &again).Optional());
    EXPECT_EQ(box.count, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(box.message.utf8_string(), "File '" + (folder / "keep.csv") +
                                               "' already exists, do you really want to "
                                               "overwrite it?");
      EXPECT_EQ(box.title, "Tarnwick");
      EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxYES_NO | wxICON_QUESTION);
      EXPECT_EQ(box.parent, window.get());
    }
    // The file dialog comes back only after No. It is cancelled there, so nothing is written.
    EXPECT_EQ(again.count, c.answer == wxID_NO ? 1 : 0);
    // The folder always holds the list and keep.csv. A written file adds its own name, unless that
    // file is keep.csv itself.
    std::vector<std::string> entries = {c.listName, "keep.csv"};
    if (c.written != nullptr && std::string(c.written) != "keep.csv") {
      entries.push_back(c.written);
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(FolderEntries(folder.Path()), entries);
    const std::string view = "+49 30 2222222,DUPLICATE,,,,,";
    EXPECT_EQ(ReadBytes(folder / "keep.csv"),
              c.written != nullptr && std::string(c.written) == "keep.csv" ? view : older);
    if (c.written != nullptr) {
      EXPECT_EQ(ReadBytes(folder / c.written), view);
    }
  }
}

// The save dialog starts where the last save went; a save that did not take
// place moves it nowhere.
TEST(MainWindow, OnlyASaveThatTookPlaceMovesTheSaveFolder) {
  struct Case {
    const char* what;
    bool overList;    // else a file in a folder of its own
    int dialog;       // the save dialog's answer
    int box;          // the answer to the box that comes, if one does
    bool folderGoes;  // the target's folder goes while the dialog is open
    bool moves;
  };
  // Only a save that went through moves the save folder. Refusing to replace the list, a failed
  // write and a cancelled dialog all leave it at start.
  const Case cases[] = {
      {"saved", false, wxID_OK, wxID_OK, false, true},
      {"No to replacing the list shown", true, wxID_OK, wxID_NO, false, false},
      {"the save failed", false, wxID_OK, wxID_OK, true, false},
      {"the dialog cancelled", false, wxID_CANCEL, wxID_OK, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string list = folder / "numbers.txt";
    WriteBytes(list, kFiveNumbers);
    // The trailing slash matters twice: the folders are compared as strings with their slash, and
    // the target is built by appending the file name.
    const std::string start = folder / "start/";
    const std::string other = folder / "other/";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(other);
    Window window;
    CheckList(window.get(), list);
    // Set after Check List, so this start folder is the one the save begins from.
    Preferences::Instance().BeginChange().SetSaveFolder(start);

    const std::string target = c.overList ? list : other + "saved.txt";
    // Removing other while the dialog is open makes the write fail, and the box's OK answers that
    // error. The box is Optional because a save that goes through, or a cancelled dialog, brings
    // none.
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                  guitest::FileDialogAnswer(target, c.dialog, nullptr,
                                            [&] {
                                              if (c.folderGoes) std::filesystem::remove(other);
                                            }),
                  guitest::MessageBoxAnswer(c.box).Optional());
    EXPECT_EQ(std::string(Preferences::Instance().Current().GetSaveFolder()),
              c.moves ? other : start);
  }
}

// ---- Go To List Upload ----

TEST(MainWindow, GoToListUploadOpensTheUploadPageInTheBrowser) {
  EXPECT_EQ(UploadPageURL(), std::string("https://") + TARNWICK_SERVICE_HOST +
                                 "/phone-number-list-validation-cleaning.html");
  // The recorded addresses are cleared so the counts start at zero. The waits after each command
  // leave room for the opening to happen after the command returns.
  guitest::ClearOpenedURLs();
  Window window;
  guitest::Command(window.get(), kCommandUploadPage);
  EXPECT_TRUE(guitest::RunUntil([] { return guitest::OpenedURLs().size() == 1; }));
  guitest::ToolClick(window.get(), kCommandUploadPage);
  EXPECT_TRUE(guitest::RunUntil([] { return guitest::OpenedURLs().size() == 2; }));
  EXPECT_EQ(guitest::OpenedURLs(), std::vector<std::string>(2, UploadPageURL()));
}

// What the box about a browser that could not be opened showed.
struct BrowserFailureSeen {
  // editable starts true, so if the dialog never came the check below fails instead of passing on
  // a default.
  int count = 0;
  wxString title;
  wxString message;
  wxString address;
  bool editable = true;
  wxWindow* parent = nullptr;
};

class BrowserFailureAnswer
    : public wxExpectModalBase<wxBrowserFailureDialog, BrowserFailureAnswer> {
 public:
  explicit BrowserFailureAnswer(BrowserFailureSeen* seen) : seen(seen) {}

 protected:
  // Reads the address field's text and whether it can be edited, then closes the dialog with OK.
  int OnInvoked(wxBrowserFailureDialog* dialog) const override {
    ++seen->count;
    seen->title = dialog->GetTitle();
    seen->message = dialog->GetMessage();
    seen->address = dialog->GetAddressText()->GetValue();
    seen->editable = dialog->GetAddressText()->IsEditable();
    seen->parent = dialog->GetParent();
    return wxID_OK;
  }

 private:
  BrowserFailureSeen* seen;
};

TEST(MainWindow, GoToListUploadWithoutABrowserGivesTheAddressToCopy) {
  guitest::ClearOpenedURLs();
  Window window;
  BrowserFailureSeen seen;
  {
    // No opener on the path, as on a desktop without a browser.
    TempFolder empty;
    // PATH points to an empty folder only within this block. The command runs while that value is
    // in force.
    FWFileTestSupport::ScopedEnvironment path("PATH", empty.Path());
    wxTEST_DIALOG(guitest::Command(window.get(), kCommandUploadPage), BrowserFailureAnswer(&seen));
  }
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, "Tarnwick");
  EXPECT_EQ(seen.message, "No web browser could be opened for this address:");
  EXPECT_EQ(seen.address.utf8_string(), UploadPageURL());
  EXPECT_FALSE(seen.editable);
  EXPECT_EQ(seen.parent, window.get());
  // The failed attempt leaves nothing recorded as opened.
  EXPECT_TRUE(guitest::OpenedURLs().empty());
}

// ---- Errors ----

TEST(MainWindow, SettingsThatCannotBeSavedAreToldOnceAndTheWindowCloses) {
  guitest::PrepareProgram();
  const std::string file = PreferencesFilePath();
  Window window;
  // A folder where the preferences file has to be written.
  const std::string saved = file + ".kept";
  // The preferences file is moved aside and a folder takes its name, so writing it fails with "Is
  // a directory". The last lines of the test put the file back.
  std::filesystem::rename(file, saved);
  std::filesystem::create_directory(file);

  guitest::DialogSeen box;
  // Exit must show exactly one error box, parented to the window.
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandExit),
                guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(),
            "The settings could not be saved:\nsave operation failed (Cannot open file " + file +
                " mode=write (Is a directory))");
  EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
  EXPECT_EQ(box.parent, window.get());
  // Even though the settings were not saved, the frame is queued for deletion. ProcessPending
  // deletes it, and only then is the wrapper told to forget it.
  EXPECT_TRUE(wxPendingDelete.Member(window.get()));
  guitest::ProcessPending();
  window.Forget();

  // Restores the real file: the folder made above is removed and the kept file renamed back.
  std::filesystem::remove(file);
  std::filesystem::rename(saved, file);
}

// The full name of the running test, for a filter that runs it alone.
std::string CurrentTestName() {
  // current_test_info is the test that is running. Its suite and name joined with a dot make a
  // --gtest_filter pattern that matches this test alone.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

TEST(wxGUIApplication, ErrorsOfCommandsEndTheEventLoopOrLetItGoOnAsTheUserChooses) {
  // OnInit builds the main window through the program's own start-up, which
  // registers the preferences class once per process: after other tests have
  // done that, this test runs alone in a fresh process of this program.
  if (FWTypedClass<ValidatorPreferences>::Instance() != nullptr) {
    // The test runs its own binary again, found through /proc/self/exe, with a filter for this
    // test only. The parent passes if the child exits with 0 and reports one passed test. In the
    // child no preferences class is registered yet, so the body below runs there.
    const guitest::ProgramResult child =
        guitest::RunProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=" + CurrentTestName()},
                            guitest::Environment({}));
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
    return;
  }
  // Guards against unexpected dialogs before the application starts.
  guitest::GuardDialogs();
  wxGUIApplication* app = wxGUIApplication::Get();
  ASSERT_NE(app, nullptr);
  // OnInit builds the main window through the program's start-up, so the window has the
  // application's own error handling around its events.
  ASSERT_TRUE(app->OnInit());
  wxFrame* window = app->GetMainWindow();
  ASSERT_NE(window, nullptr);
  // Ids above wxID_HIGHEST do not clash with the window's commands. One handler throws the
  // framework's exception and the other a standard one.
  const int frameworkError = wxID_HIGHEST + 1;
  const int standardError = wxID_HIGHEST + 2;
  window->Bind(
      wxEVT_MENU,
      [](wxCommandEvent&) { FW_THROW(FWEOperationFailed, "check", "the list is gone"); },
      frameworkError);
  window->Bind(
      wxEVT_MENU, [](wxCommandEvent&) { throw std::runtime_error("the list reader broke"); },
      standardError);
  // Once the event loop runs, the commands come one after the other as from
  // the menu.
  auto sendWhenRunning = [window](std::vector<int> commands) {
    // CallAfter queues the lambda until the event loop runs, so the throws happen inside OnRun,
    // where the application's handling catches them.
    window->CallAfter([window, commands] {
      for (int id : commands) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(window);
        // HandleWindowEvent passes the event through the frame's handlers, as a menu selection
        // would.
        window->HandleWindowEvent(command);
      }
    });
  };
  const wxString frameworkText =
      "An unexpected error has occured, and it may be unsafe to continue:\n"
      "check operation failed (the list is gone)\n\n"
      "Press 'OK' to ignore the error and continue, 'Cancel' to exit.";
  const long buttonsAndIcon = wxOK | wxCANCEL | wxYES_NO | wxICON_MASK;

  {
    SCOPED_TRACE("a framework error, Cancel");
    sendWhenRunning({frameworkError});
    guitest::DialogSeen box;
    int result = -1;
    // Cancel on the framework error's box ends the event loop, and OnRun returns 0.
    wxTEST_DIALOG(result = app->OnRun(), guitest::MessageBoxAnswer(wxID_CANCEL, &box));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.message, frameworkText);
    EXPECT_EQ(box.title, "Tarnwick");
    EXPECT_EQ(box.style & buttonsAndIcon, wxOK | wxCANCEL | wxICON_ERROR);
  }
  {
    SCOPED_TRACE("a framework error, OK, then a standard error");
    // OK on the first box lets the loop carry on to the second command. The standard exception's
    // box offers only OK, and after it OnRun returns 1.
    sendWhenRunning({frameworkError, standardError});
    guitest::DialogSeen frameworkBox;
    guitest::DialogSeen standardBox;
    int result = -1;
    wxTEST_DIALOG(result = app->OnRun(), guitest::MessageBoxAnswer(wxID_OK, &frameworkBox),
                  guitest::MessageBoxAnswer(wxID_OK, &standardBox));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(frameworkBox.count, 1);
    EXPECT_EQ(frameworkBox.message, frameworkText);
    EXPECT_EQ(standardBox.count, 1);
    EXPECT_EQ(standardBox.message,
              "Unhandled exception (std::runtime_error the list reader broke)");
    EXPECT_EQ(standardBox.title, "Tarnwick");
    EXPECT_EQ(standardBox.style & buttonsAndIcon, wxOK | wxICON_ERROR);
  }
  guitest::CloseWindow(window);
}

// ---- Damaged settings ----

// Whether the running test ran again alone in a fresh process of this
// program, which it does once this process has loaded the preferences (it
// registers their class first): the test's outcome is the child's.
bool RanAloneInAFreshProcess() {
  // In a process that has loaded the preferences, their class is registered, so the test reruns
  // itself alone. In the fresh child nothing is registered, and false lets the caller's body run.
  if (FWTypedClass<ValidatorPreferences>::Instance() == nullptr) return false;
  const guitest::ProgramResult child =
      guitest::RunProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                           "--gtest_filter=" + CurrentTestName()},
                          guitest::Environment({}));
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
  return true;
}

TEST(MainWindow, ADamagedSettingsFileIsKeptAsideAndToldOnce) {
  if (RanAloneInAFreshProcess()) return;
  // The guard against unexpected dialogs goes first: the hook of
  // wxTEST_DIALOG, registered after it, is asked first.
  guitest::GuardDialogs();
  guitest::PrepareProgram();
  const std::string file = PreferencesFilePath();
  // The length is given so the string keeps its leading NUL byte; a string built from the literal
  // alone would stop at that byte.
  const std::string damaged("\x00\xff garbage\n", 11);
  WriteBytes(file, damaged);

  guitest::DialogSeen box;
  wxWindow* shown = nullptr;
  // Both windows are built inside one wxTEST_DIALOG that expects a single box. A box for the
  // second window would be unexpected and fail the test.
  wxTEST_DIALOG(
      {
        Window window;
        shown = window.get();
        guitest::ProcessPending();
        // Another window opened later is told nothing.
        Window second;
        guitest::ProcessPending();
      },
      guitest::MessageBoxAnswer(wxID_OK, &box));
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.message.utf8_string(),
            "The settings file " + file +
                " could not be read:\n"
                "load operation failed (parse operation failed (version not supported))\n\n"
                "It has been kept as " +
                file + ".damaged; the default settings are used instead.");
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_WARNING);
  // The box belongs to the first window. The damaged bytes are kept unchanged under the name with
  // ".damaged" appended.
  EXPECT_EQ(box.parent, shown);
  EXPECT_EQ(ReadBytes(file + ".damaged"), damaged);
}

// ---- The program itself ----

std::string Program() { return TARNWICK_BINARY_DIR "/tarnwick"; }

// An xdotool command's output lines, for a window found with
// guitest::FindWindows. The time limit only keeps a program that never
// answers from holding the test.
std::vector<std::string> XDoTool(
    const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment = guitest::Environment({})) {
  // timeout ends xdotool after 60 seconds. Its output is split into lines for the caller.
  std::vector<std::string> command = {"/usr/bin/timeout", "60", "/usr/bin/xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const guitest::ProgramResult result = guitest::RunProgram(command, environment);
  std::vector<std::string> lines;
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

TEST(wxGUIApplication, TheProgramStopsAfterOneBoxWhenItsDataFolderCannotBeMade) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  TempFolder folder;
  // A file where the application-data folder has to be: making the folder
  // fails whoever runs the test.
  const std::string blocker = folder / "config";
  // XDG_CONFIG_HOME is pointed at this file, so creating the application-data folder under it
  // fails.
  WriteBytes(blocker, "not a folder\n");

  std::vector<std::string> windows;
  wxSize boxSize;
  bool ended = false;
  const guitest::ProgramResult result = guitest::RunProgram(
      {Program()}, guitest::Environment({"XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=" + blocker}),
      [&](pid_t pid) {
        // The callback runs while the program is alive. The one window found under the program's
        // name is its error box.
        windows = guitest::FindWindows(pid, "^Tarnwick$", true);
        if (windows.size() == 1) {
          for (const std::string& line : XDoTool({"getwindowgeometry", "--shell", windows[0]})) {
            // xdotool's --shell output has lines such as WIDTH=300. rfind at position 0 checks the
            // prefix, and the number after the equals sign is read.
            if (line.rfind("WIDTH=", 0) == 0) boxSize.x = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) boxSize.y = std::stoi(line.substr(7));
          }
          XDoTool({"windowfocus", windows[0]});
          // Return answers the box, and the program is expected to end after it.
          XDoTool({"key", "Return"});
        }
        ended = guitest::RunUntil(
            [pid] {
              // With WNOHANG, waitid returns 0 at once while the child still runs and leaves
              // si_pid at 0, hence the zeroed siginfo and the pid check. WNOWAIT leaves the child
              // unreaped, so RunProgram can still collect its status.
              siginfo_t info{};
              return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                         0 &&
                     info.si_pid == pid;
            },
            std::chrono::seconds(30));
        // A program still running after 30 seconds is killed, so that RunProgram returns.
        if (!ended) kill(pid, SIGKILL);
      });
  EXPECT_EQ(windows.size(), 1u);
  EXPECT_GT(boxSize.x, 0);
  // A size below the main window's minimum of 712 by 512 shows that the window found was the box,
  // not the main window.
  EXPECT_LT(boxSize.x, 712);
  EXPECT_GT(boxSize.y, 0);
  EXPECT_LT(boxSize.y, 512);
  EXPECT_TRUE(ended) << "the program went on after its error box";
  EXPECT_EQ(result.status, 1);
}

// ---- The program under a window manager ----

// The outer rectangle of a window, its frame included, as the window manager
// shows it: the window's own rectangle on the screen (xwininfo; xdotool's
// position counts the frame twice) and the frame's extents around it.
wxRect OuterRect(const std::string& window, const std::vector<std::string>& environment) {
  const guitest::ProgramResult info =
      guitest::RunProgram({"/usr/bin/xwininfo", "-id", window}, environment);
  wxRect rect;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    // Each line's value is the integer after its first colon. A line without a colon gives npos,
    // and npos plus one wraps to 0, so atoi reads from the start of the line; values from lines
    // that match no field below go unused.
    const int value = std::atoi(line.c_str() + line.find(':') + 1);
    if (line.find("Absolute upper-left X:") != std::string::npos) rect.x = value;
    if (line.find("Absolute upper-left Y:") != std::string::npos) rect.y = value;
    // The two leading spaces match xwininfo's own Width and Height lines.
    if (line.find("  Width:") != std::string::npos) rect.width = value;
    if (line.find("  Height:") != std::string::npos) rect.height = value;
  }
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const guitest::ProgramResult extents =
      guitest::RunProgram({"/usr/bin/xprop", "-id", window, "_NET_FRAME_EXTENTS"}, environment);
  int left = 0, right = 0, top = 0, bottom = 0;
  const size_t equals = extents.out.find('=');
  // If the window manager has not set frame extents yet, an empty rectangle comes back. It matches
  // no expected rectangle, so callers keep polling.
  if (equals == std::string::npos || std::sscanf(extents.out.c_str() + equals + 1, "%d, %d, %d, %d",
                                                 &left, &right, &top, &bottom) != 4) {
    return {};
  }
  // The extents move the corner out and widen the size. A window at 104,128 of 800 by 600 with
  // extents 4, 4, 28, 4 gives 100,100 of 808 by 632.
  return {rect.x - left, rect.y - top, rect.width + left + right, rect.height + top + bottom};
}

// A settings file with the window's place and size, or an empty place.
void WriteWindowSettings(const std::string& path, const wxRect& rect) {
  // Creates the parent folders of the settings path first, so the write finds them.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, "FileVersion=3.0\n\n[ValidatorPreferences]\n\nMainFormLeft=\"" +
                       std::to_string(rect.x) + "\"\nMainFormTop=\"" + std::to_string(rect.y) +
                       "\"\nMainFormWidth=\"" + std::to_string(rect.width) +
                       "\"\nMainFormHeight=\"" + std::to_string(rect.height) + "\"\n");
}

// The window's place and size as the settings file keeps them.
wxRect SavedWindowRect(const std::string& path) {
  const std::string text = ReadBytes(path);
  auto value = [&text](const std::string& name) {
    const size_t at = text.find(name + "=\"");
    // A key missing from the file gives -1 for that field.
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size() + 2));
  };
  return {value("MainFormLeft"), value("MainFormTop"), value("MainFormWidth"),
          value("MainFormHeight")};
}

// Under a window manager, which places a new window where it sees fit and
// frames it, the window opens where it was closed, as large as it was (on a
// screen of 1280 by 1024 pixels, as far onto it as it fits), and closing it
// keeps exactly that for the next start.
TEST(MainWindowUnderAWindowManager, OpensWhereItWasClosedAsLargeAsItWas) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  guitest::WindowManagerDisplay display;
  ASSERT_TRUE(display.IsOk());
  struct Case {
    wxRect saved;
    wxRect shown;
  };
  // In the last case an 800 by 600 window at 1200,900 would run off a 1280 by 1024 screen. It
  // moves to 480,424, which is 1280 minus 800 and 1024 minus 600, flush with the bottom right.
  const Case cases[] = {
      {{100, 100, 800, 600}, {100, 100, 800, 600}},
      {{300, 200, 900, 700}, {300, 200, 900, 700}},
      {{0, 0, 800, 600}, {0, 0, 800, 600}},
      {{100, 100, 712, 512}, {100, 100, 712, 512}},  // the smallest
      {{1200, 900, 800, 600}, {480, 424, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.saved.x << "," << c.saved.y << " "
                                    << c.saved.width << "x" << c.saved.height);
    TempFolder folder;
    // The settings path under XDG_CONFIG_HOME, where the program reads its window place and writes
    // it back on exit.
    const std::string settings = folder / "config/Tarnwick/Tarnwick.ini";
    WriteWindowSettings(settings, c.saved);
    const std::vector<std::string> environment =
        display.Environment({"XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=" + folder / "config"});
    wxRect shown;
    const guitest::ProgramResult result =
        guitest::RunProgram({Program()}, environment, [&](pid_t pid) {
          const std::vector<std::string> windows =
              guitest::FindWindows(pid, "^Tarnwick$", true, environment);
          // With no window found, the program is killed and shown stays empty, so the checks below
          // fail.
          if (windows.empty()) {
            kill(pid, SIGKILL);
            return;
          }
          // The window manager maps the window first and it moves after.
          guitest::RunEventsUntil([&] {
            // The outer rectangle is read again on every pass until it matches or the wait gives
            // up; shown keeps the last value read.
            shown = OuterRect(windows[0], environment);
            return shown == c.shown;
          });
          // alt+x sent to the activated window is Exit, which saves the rectangle the window then
          // has.
          XDoTool({"windowactivate", "--sync", windows[0], "key", "--clearmodifiers", "alt+x"},
                  environment);
        });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(shown, c.shown);
    // Closing must save exactly the rectangle that was shown, so the next start opens there.
    EXPECT_EQ(SavedWindowRect(settings), c.shown);
  }
}

// The clipboard of the display of environment as xclip reads it, in the
// format target.
std::string ClipboardOf(const std::vector<std::string>& environment,
                        const std::string& target = "UTF8_STRING") {
  // xclip reads the clipboard in the given target format. timeout stops it after 10 seconds if no
  // program answers.
  return guitest::RunProgram({"/usr/bin/timeout", "10", "/usr/bin/xclip", "-o", "-selection",
                              "clipboard", "-t", target},
                             environment)
      .out;
}

// Under a window manager, from the keyboard: the grid takes the keys while
// the list information is open beside it. Ctrl+A and Ctrl+C copy the rows as
// cells for a spreadsheet, with the lines as a saved view has them as CSV
// beside them; Ctrl+3 shows the duplicates; Ctrl+I brings the information
// forward and Escape closes it, the keys going back to the grid; Ctrl+W
// closes the list and Ctrl+Q quits.
TEST(MainWindowUnderAWindowManager, TheGridTakesTheKeysBesideTheListInformation) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  guitest::WindowManagerDisplay display;
  ASSERT_TRUE(display.IsOk());
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  // Three records under a header: Bob's name holds quotes written doubled, and Carl repeats Anna's
  // number.
  WriteBytes(list,
             "Phone;Name\n+49 30 1111111;Anna\n+49 30 2222222;\"Bob \"\"B\"\"\"\n"
             "+49 30 1111111;Carl\n");
  // The clipboard text is tab-separated cells: the list's columns, then the six result columns.
  // Bob's cell keeps its quoting.
  const std::string header =
      "Phone\tName\tStatus\tLine Type\tFormat National\tFormat International\tCountry\t"
      "Location\n";
  const std::string anna = "+49 30 1111111\tAnna\tUNKNOWN\t\t\t\t\t\n";
  const std::string bob = "+49 30 2222222\t\"Bob \"\"B\"\"\"\tUNKNOWN\t\t\t\t\t\n";
  const std::string carl = "+49 30 1111111\tCarl\tDUPLICATE\t\t\t\t\t\n";
  const std::vector<std::string> environment =
      display.Environment({"XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=" + folder / "config"});
  // The clipboard after the keys, once it holds expected.
  auto copied = [&](const std::vector<std::string>& keys, const std::string& expected) {
    // A 100 ms delay between keys gives the program time to handle each one.
    std::vector<std::string> command = {"key", "--delay", "100"};
    command.insert(command.end(), keys.begin(), keys.end());
    XDoTool(command, environment);
    std::string text;
    // Polls the clipboard until it holds the expected text. The last text read is returned, so a
    // mismatch shows what the clipboard held.
    guitest::RunEventsUntil([&] {
      text = ClipboardOf(environment);
      return text == expected;
    });
    return text;
  };
  std::string lines;
  bool emptied = false;
  const guitest::ProgramResult result =
      guitest::RunProgram({Program(), list}, environment, [&](pid_t pid) {
        // The information window, found by its title, shows that the list given on the command
        // line was loaded.
        if (guitest::FindWindows(pid, "^Phone List Info$", true, environment).empty()) {
          ADD_FAILURE() << "no list information";
          kill(pid, SIGKILL);
          return;
        }
        EXPECT_EQ(copied({"ctrl+a", "ctrl+c"}, header + anna + bob + carl),
                  header + anna + bob + carl);
        // The same copy also offers a text/csv form: semicolon-separated like the list, with no
        // line break after the last line.
        lines = ClipboardOf(environment, "text/csv");
        // Ctrl+3 is Duplicates, which leaves only Carl.
        EXPECT_EQ(copied({"ctrl+3", "ctrl+a", "ctrl+c"}, header + carl), header + carl);
        EXPECT_EQ(copied({"ctrl+1", "ctrl+a", "ctrl+c"}, header + anna + bob + carl),
                  header + anna + bob + carl);
        // Once the information is closed, Home in the grid selects the
        // first row alone.
        XDoTool({"key", "--delay", "200", "ctrl+i", "Escape"}, environment);
        // Waits until no visible information window is left, so the next keys go to the grid.
        guitest::RunEventsUntil([&] {
          return XDoTool({"search", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                          "^Phone List Info$"},
                         environment)
              .empty();
        });
        // Home selects Anna's row alone, and Ctrl+C copies only it.
        EXPECT_EQ(copied({"Home", "ctrl+c"}, header + anna), header + anna);
        XDoTool({"key", "ctrl+w"}, environment);
        // After Ctrl+W the main window is still found: closing the list leaves the window open.
        emptied = !guitest::FindWindows(pid, "^Tarnwick$", true, environment).empty();
        XDoTool({"key", "ctrl+q"}, environment);
      });
  EXPECT_EQ(lines,
            "Phone;Name;Status;Line Type;Format National;Format International;Country;Location\n"
            "+49 30 1111111;Anna;UNKNOWN;;;;;\n+49 30 2222222;\"Bob \"\"B\"\"\";UNKNOWN;;;;;\n"
            "+49 30 1111111;Carl;DUPLICATE;;;;;");
  EXPECT_TRUE(emptied);
  EXPECT_EQ(result.status, 0) << "Ctrl+Q did not quit";
}

TEST(wxGUIApplication, WithoutADisplayTheProgramPointsToTheCommandLineTool) {
  ASSERT_TRUE(std::filesystem::exists(Program())) << "build the tarnwick target first";
  const guitest::ProgramResult result =
      guitest::RunProgram({Program()}, guitest::Environment({"DISPLAY", "WAYLAND_DISPLAY"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The message goes to standard error only; standard output stays empty and the exit status is 1.
  EXPECT_EQ(result.err,
            "tarnwick: the window needs a desktop session (no display found); tarnwick-cli "
            "works without one.\n");
}

}  // namespace
