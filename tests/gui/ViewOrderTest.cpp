// The main window as a list viewer, driven from the keyboard and the mouse:
// the find bar (Ctrl+F, typing, Enter, F3 and Shift+F3, Escape), the sort
// by a click on a column's header and from View > Sort By, the toolbar's
// filter field (Ctrl+L, typing, Escape) with the status bar's count, and
// saving a sorted, filtered view as it is shown.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFileTestSupport.h"
#include "FWStringUtils.h"
#include "FindBar.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "gui/GuiTestSupport.h"

namespace {

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;
using guitest::Window;

// Countries and numbers; the 4th repeats the 1st.
const char kList[] =
    "Country;Phone\n"
    "DE;+49 30 2222222\n"
    "AT;+43 1 5551234\n"
    "GB;+44 20 7946 0018\n"
    "DE;+49 30 2222222\n"
    "FR;+33 1 5550000\n";

// Opens the list in the window, its information closed.
void Open(MainWindow* window, const std::string& path) {
  guitest::InfoSeen info;
  wxTEST_DIALOG(window->OpenList(path);
                guitest::WaitForListWork(), guitest::InfoDialogAnswer(&info));
  ASSERT_EQ(info.count, 1);
}

// The row labels the grid shows, in order: the rows' lines in the list.
std::vector<std::string> Labels(MainWindow* window) {
  std::vector<std::string> labels;
  for (const guitest::Row& row : guitest::GridRows(window)) labels.push_back(row[0]);
  return labels;
}

int SelectedRow(MainWindow* window) {
  const wxArrayInt rows = window->GetGrid()->GetSelectedRows();
  return rows.size() == 1 ? rows[0] : -1;
}

// Keys as the user types them, to the window that has the focus; then the
// events they cause, with the list work they start, are handled.
void Type(const std::string& text) {
  wxUIActionSimulator keys;
  keys.Text(text.c_str());
  guitest::RunUntil([] { return false; }, std::chrono::milliseconds(400));
}

void Press(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator keys;
  keys.Char(key, modifiers);
  guitest::RunUntil([] { return false; }, std::chrono::milliseconds(400));
}

// Gives the window the keyboard focus as a click on it would, its grid
// holding it.
void Focus(MainWindow* window) {
  window->Raise();
  window->SetFocus();
  window->GetGrid()->SetFocus();
  guitest::RunEventsUntil([window] { return window->IsActive(); }, std::chrono::seconds(2));
  guitest::ProcessPending();
}

// With TARNWICK_SCREENSHOTS naming a folder, the window as PNG in it.
void Screenshot(MainWindow* window, const std::string& name) {
  const char* folder = std::getenv("TARNWICK_SCREENSHOTS");
  if (folder == nullptr) return;
  guitest::RunEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  const wxRect rect = window->GetScreenRect();
  const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                              std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                              std::to_string(rect.y) + " '" + folder + "/" + name + ".png'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

class ViewOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    list = folder / "list.csv";
    WriteBytes(list, kList);
    Open(window.get(), list);
    Focus(window.get());
  }

  TempFolder folder;
  std::string list;
  Window window;
};

}  // namespace

TEST_F(ViewOrderTest, TheFindBarFindsTheNextAndPreviousRowAndTellsWhenThereIsNone) {
  FindBar* bar = window->GetFindBar();
  EXPECT_FALSE(bar->IsShown());
  Press('F', wxMOD_CONTROL);
  ASSERT_TRUE(bar->IsShown());
  EXPECT_EQ(wxWindow::FindFocus(), bar->GetTextField());

  // Typing looks from the row shown on: the first row with "de".
  window->GetGrid()->GoToRow(1);
  Type("de");
  EXPECT_EQ(SelectedRow(window.get()), 3);
  EXPECT_EQ(bar->GetStatus(), "");
  // Enter: the next, round the end of the view; Shift+Enter back.
  Press(WXK_RETURN);
  EXPECT_EQ(SelectedRow(window.get()), 0);
  Press(WXK_RETURN, wxMOD_SHIFT);
  EXPECT_EQ(SelectedRow(window.get()), 3);
  // F3 and Shift+F3 do the same from anywhere in the window.
  Press(WXK_F3);
  EXPECT_EQ(SelectedRow(window.get()), 0);
  Press(WXK_F3, wxMOD_SHIFT);
  EXPECT_EQ(SelectedRow(window.get()), 3);
  // The Result as shown is a cell too.
  EXPECT_EQ(wxWindow::FindFocus(), bar->GetTextField());
  Press('A', wxMOD_CONTROL);
  Type("dupl");
  EXPECT_EQ(SelectedRow(window.get()), 3);

  Type("xyz");
  EXPECT_EQ(bar->GetStatus(), "Not found");
  EXPECT_EQ(SelectedRow(window.get()), 3);

  Press(WXK_ESCAPE);
  EXPECT_FALSE(bar->IsShown());
  // The keys work on the list again.
  const wxWindow* focus = wxWindow::FindFocus();
  EXPECT_TRUE(focus == window->GetGrid() ||
              (focus != nullptr && focus->GetParent() == window->GetGrid()));
}

TEST_F(ViewOrderTest, AClickOnAColumnHeaderSortsUpThenDownThenInTheListsOrder) {
  ValidatorGrid* grid = window->GetGrid();
  const auto clickHeader = [&](int column) {
    const wxRect cell = grid->CellToRect(0, column);
    const int x = grid->CalcScrolledPosition(wxPoint(cell.GetLeft(), 0)).x + 10;
    wxUIActionSimulator mouse;
    mouse.MouseMove(grid->GetGridColLabelWindow()->ClientToScreen(wxPoint(x, 5)));
    mouse.MouseClick();
    guitest::RunUntil([] { return false; }, std::chrono::milliseconds(300));
  };
  struct Step {
    std::vector<std::string> labels;
    int sortingColumn;
    bool ascending;
  };
  // By digits: 33, 43, 44, 49, 49.
  const Step steps[] = {{{"5", "2", "3", "1", "4"}, 2, true},
                        {{"1", "4", "3", "2", "5"}, 2, false},
                        {{"1", "2", "3", "4", "5"}, wxNOT_FOUND, true}};
  for (const Step& step : steps) {
    clickHeader(2);
    EXPECT_EQ(Labels(window.get()), step.labels);
    EXPECT_EQ(grid->GetSortingColumn(), step.sortingColumn);
    if (step.sortingColumn != wxNOT_FOUND) {
      EXPECT_EQ(grid->IsSortOrderAscending(), step.ascending);
    }
    // The header click selects no column.
    EXPECT_TRUE(grid->GetSelectedCols().empty());
  }
}

TEST_F(ViewOrderTest, ViewSortByOffersEveryColumnAndTheDirection) {
  wxMenuBar* menuBar = window->GetMenuBar();
  wxMenu* sortMenu = menuBar->FindItem(kMenuSortBy)->GetSubMenu();
  ASSERT_NE(sortMenu, nullptr);
  std::vector<std::string> items;
  for (const wxMenuItem* item : sortMenu->GetMenuItems()) {
    items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  }
  // The list's own Country field follows the three columns.
  EXPECT_EQ(items, (std::vector<std::string>{"&List Order", "Result", "Country", "Phone Number",
                                             "Country", "-", "&Ascending", "&Descending"}));
  EXPECT_TRUE(menuBar->IsChecked(kCommandSortListOrder));
  EXPECT_FALSE(menuBar->IsEnabled(kCommandSortDescending));

  guitest::Command(window.get(), kCommandSortByColumn + 1);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"2", "1", "4", "5", "3"}));
  EXPECT_TRUE(menuBar->IsChecked(kCommandSortByColumn + 1));
  EXPECT_TRUE(menuBar->IsChecked(kCommandSortAscending));
  guitest::Command(window.get(), kCommandSortDescending);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"3", "5", "1", "4", "2"}));
  EXPECT_TRUE(menuBar->IsChecked(kCommandSortDescending));
  EXPECT_EQ(window->GetGrid()->GetSortingColumn(), 1);
  EXPECT_FALSE(window->GetGrid()->IsSortOrderAscending());

  // The sort stays when the view changes.
  guitest::Command(window.get(), kCommandShowNeedValidate);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"3", "5", "1", "2"}));
  guitest::Command(window.get(), kCommandSortListOrder);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"1", "2", "3", "5"}));
  EXPECT_EQ(window->GetGrid()->GetSortingColumn(), wxNOT_FOUND);
}

TEST_F(ViewOrderTest, TheFilterFieldNarrowsTheViewAndEscapeClearsIt) {
  wxStatusBar* status = window->GetStatusBar();
  Press('L', wxMOD_CONTROL);
  ASSERT_EQ(wxWindow::FindFocus(), window->GetFilterField());
  Type("555");
  guitest::RunUntil([&] { return Labels(window.get()).size() == 2; });
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"2", "5"}));
  EXPECT_NE(status->GetStatusText().find("showing 2 of 5 (All)"), wxString::npos)
      << status->GetStatusText();

  // The filter stays when the view changes.
  window->GetFilterField()->ChangeValue("49");
  Press(WXK_RETURN);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"1", "4"}));
  guitest::Command(window.get(), kCommandShowDuplicates);
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"4"}));
  EXPECT_NE(status->GetStatusText().find("showing 1 of 1 (Duplicates)"), wxString::npos)
      << status->GetStatusText();
  guitest::Command(window.get(), kCommandShowAll);

  window->GetFilterField()->SetFocus();
  Press(WXK_ESCAPE);
  EXPECT_EQ(window->GetFilterField()->GetValue(), "");
  EXPECT_EQ(Labels(window.get()), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_NE(status->GetStatusText().find("showing All (5)"), wxString::npos)
      << status->GetStatusText();
}

TEST_F(ViewOrderTest, ASortedFilteredViewIsSavedAsItIsShown) {
  guitest::Command(window.get(), kCommandSortByColumn + 2);
  guitest::Command(window.get(), kCommandSortDescending);
  window->GetFilterField()->SetFocus();
  Type("0");
  guitest::RunUntil([&] { return Labels(window.get()).size() == 4; });
  ASSERT_EQ(Labels(window.get()), (std::vector<std::string>{"1", "4", "3", "5"}));

  window->SetSize(0, 0, 1280, 800);
  guitest::RunUntil([&] { return window->GetSize() == wxSize(1280, 800); });
  Press('F', wxMOD_CONTROL);
  Type("44");
  Screenshot(window.get(), "view-sorted-filtered-find");

  const std::string saved = folder / "saved.csv";
  wxTEST_DIALOG(guitest::Command(window.get(), kCommandSaveList),
                guitest::FileDialogAnswer(saved, wxID_OK));
  const FWStringUtils::StringList lines = FWStringUtils::Split(ReadBytes(saved), "\n");
  const std::vector<guitest::Row> rows = guitest::GridRows(window.get());
  ASSERT_EQ(lines.size(), rows.size() + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Country;Phone;Status...: the row's country and number, in its order.
    EXPECT_EQ(lines[i + 1].rfind(rows[i][2] + ";" + rows[i][3] + ";", 0), 0u) << lines[i + 1];
  }
}
