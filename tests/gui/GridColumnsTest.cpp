// The grid as a list viewer: every field of a line in a column of its own,
// the file line of the selected row in the status bar, Edit > Go to Line
// (Ctrl+G), and the column widths the user drags kept for the next start.
// The keys are pressed as a user presses them, through the display.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "FWFileTestSupport.h"
#include "ValidatorGrid.h"
#include "ValidatorPreferences.h"
#include "gui/GuiTestSupport.h"

namespace {

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;
using guitest::InfoDialogAnswer;
using guitest::InfoSeen;

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Opens the list as Check List does once its dialog chose it, closing its
// information.
void Open(MainWindow* window, const std::string& path) {
  InfoSeen info;
  wxTEST_DIALOG(
      {
        window->OpenList(path);
        guitest::RunUntil([&info] { return info.count > 0; });
      },
      InfoDialogAnswer(&info));
}

// Whether window is the grid or one of its parts.
bool InGrid(wxGrid* grid, wxWindow* window) {
  return window != nullptr && (window == grid || window->GetParent() == grid);
}

// The keyboard focus in the grid, so that the keys pressed through the
// display reach it: without a window manager they go to the window under
// the pointer.
void FocusGrid(MainWindow* window) {
  wxWindow* cells = window->GetGrid()->GetGridWindow();
  wxUIActionSimulator().MouseMove(cells->GetScreenRect().GetBottomRight() - wxPoint(4, 4));
  window->Raise();
  cells->SetFocus();
  guitest::RunUntil([window] { return InGrid(window->GetGrid(), wxWindow::FindFocus()); });
}

// Presses key with the modifiers through the display, and lets the window
// handle it until done.
void Press(int key, int modifiers, const std::function<bool()>& done) {
  wxUIActionSimulator().Char(key, modifiers);
  guitest::RunUntil(done);
}

std::string LineShown(MainWindow* window) { return Utf8(window->GetStatusBar()->GetStatusText(1)); }

// Presses key in the grid until the status bar tells line.
void PressForLine(MainWindow* window, int key, const std::string& line) {
  Press(key, wxMOD_NONE, [window, &line] { return LineShown(window) == line; });
  EXPECT_EQ(LineShown(window), line);
}

std::vector<std::string> ColumnLabels(wxGrid* grid) {
  std::vector<std::string> labels;
  for (int column = 0; column < grid->GetNumberCols(); ++column) {
    labels.push_back(Utf8(grid->GetColLabelValue(column)));
  }
  return labels;
}

// The text of the prompt's question.
wxString Question(wxWindow* dialog) {
  for (wxWindow* child : dialog->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
  }
  return {};
}

// Answers the Go to Line prompt with text, noting its title and question.
class LineAnswer : public wxExpectModalBase<wxTextEntryDialog, LineAnswer> {
 public:
  explicit LineAnswer(const std::string& text, guitest::DialogSeen* seen = nullptr)
      : text(wxString::FromUTF8(text)), seen(seen) {}

 protected:
  int OnInvoked(wxTextEntryDialog* dialog) const override {
    if (seen != nullptr) {
      ++seen->count;
      seen->title = dialog->GetTitle();
      seen->message = Question(dialog);
      seen->filename = dialog->GetValue();  // the line offered
    }
    dialog->SetValue(text);
    return wxID_OK;
  }

 private:
  wxString text;
  guitest::DialogSeen* seen;
};

TEST(GridColumns, EveryFieldOfALineHasAColumnNamedByTheHeader) {
  struct Case {
    const char* what;
    const char* name;
    const char* list;
    std::vector<std::string> labels;
    std::vector<std::string> firstRow;
  };
  const Case cases[] = {
      {"a list with a header; the country field as written",
       "customers.csv",
       "Phone;Country;Name;City\n+49 30 9012345;Germany;Anna Becker;Berlin\n"
       "+1 201 5550123;840;Bob;Newark\n",
       {"Result", "Country", "Phone Number", "Country", "Name", "City"},
       {"Need Online Validate", "DE", "+49 30 9012345", "Germany", "Anna Becker", "Berlin"}},
      {"a list without a header",
       "plain.csv",
       "+49 30 9012345,DE,Anna\n+49 30 9012346,AT,Bob\n",
       {"Result", "Country", "Phone Number", "Column 1", "Column 2", "Column 3"},
       {"Need Online Validate", "", "", "+49 30 9012345", "DE", "Anna"}},
  };
  TempFolder folder;
  guitest::Window window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / c.name, c.list);
    Open(window.get(), folder / c.name);
    ValidatorGrid* grid = window->GetGrid();
    EXPECT_EQ(ColumnLabels(grid), c.labels);
    std::vector<std::string> firstRow;
    for (int column = 0; column < grid->GetNumberCols(); ++column) {
      firstRow.push_back(Utf8(grid->GetCellValue(0, column)));
    }
    EXPECT_EQ(firstRow, c.firstRow);
  }
}

// A header line and eight numbers, of which lines 4 and 7 repeat line 2.
const char kEightNumbers[] =
    "Phone;Name\n+49 30 1000001;a\n+49 30 1000002;b\n+49 30 1000001;c\n+49 30 1000004;d\n"
    "+49 30 1000005;e\n+49 30 1000001;f\n+49 30 1000007;g\n+49 30 1000008;h\n";

TEST(GridColumns, TheStatusBarTellsTheFileLineOfTheSelectedRow) {
  TempFolder folder;
  WriteBytes(folder / "numbers.csv", kEightNumbers);
  guitest::Window window;
  Open(window.get(), folder / "numbers.csv");
  FocusGrid(window.get());
  EXPECT_EQ(LineShown(window.get()), "") << "no row selected yet";
  // The first row is line 2: the header is line 1.
  PressForLine(window.get(), WXK_DOWN, "Line 3");
  PressForLine(window.get(), WXK_UP, "Line 2");
  PressForLine(window.get(), WXK_END, "Line 9");
  // In a view of some rows, each row tells its own line.
  guitest::Command(window.get(), kCommandShowDuplicates);
  EXPECT_EQ(LineShown(window.get()), "");
  FocusGrid(window.get());
  PressForLine(window.get(), WXK_HOME, "Line 4");
  PressForLine(window.get(), WXK_DOWN, "Line 7");
}

TEST(GridColumns, CtrlGGoesToTheRowOfALineOfTheFile) {
  struct Case {
    const char* typed;
    int view;
    int row;              // the row selected afterwards, -1 for a message
    const char* message;  // the message's text otherwise
  };
  const Case cases[] = {
      {"5", kCommandShowAll, 3, ""},
      {" 9 ", kCommandShowAll, 7, ""},
      {"7", kCommandShowDuplicates, 1, ""},
      {"1", kCommandShowAll, -1,
       "Line 1 is the header line of the list, which names its columns; its first row is line 2."},
      {"10", kCommandShowAll, -1, "The list has no line 10: its lines are numbered 1 to 9."},
      {"0", kCommandShowAll, -1, "The list has no line 0: its lines are numbered 1 to 9."},
      {"99999999999999999999999", kCommandShowAll, -1,
       "The list has no line 99999999999999999999999: its lines are numbered 1 to 9."},
      {"line 3", kCommandShowAll, -1,
       "\"line 3\" is not a line number. Enter a number from 1 to 9."},
      {"", kCommandShowAll, -1, "\"\" is not a line number. Enter a number from 1 to 9."},
      {"3", kCommandShowDuplicates, -1,
       "Line 3 is not in the view \"Duplicates\". Show All shows every line of the list."},
  };
  TempFolder folder;
  WriteBytes(folder / "numbers.csv", kEightNumbers);
  guitest::Window window;
  Open(window.get(), folder / "numbers.csv");
  ValidatorGrid* grid = window->GetGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    guitest::Command(window.get(), c.view);
    FocusGrid(window.get());
    grid->GoToRow(0);
    guitest::DialogSeen prompt;
    guitest::DialogSeen box;
    if (c.row >= 0) {
      wxTEST_DIALOG(Press('G', wxMOD_CONTROL, [&] { return prompt.count > 0; }),
                    LineAnswer(c.typed, &prompt));
      EXPECT_EQ(grid->GetGridCursorRow(), c.row);
      const wxArrayInt selected = grid->GetSelectedRows();
      EXPECT_EQ(std::vector<int>(selected.begin(), selected.end()), std::vector<int>{c.row});
      EXPECT_TRUE(grid->IsVisible(c.row, 0));
    } else {
      wxTEST_DIALOG(Press('G', wxMOD_CONTROL, [&] { return box.count > 0; }),
                    LineAnswer(c.typed, &prompt), guitest::MessageBoxAnswer(wxID_OK, &box));
      EXPECT_EQ(Utf8(box.message), c.message);
      EXPECT_EQ(grid->GetGridCursorRow(), 0) << "the selection stays";
    }
    // The prompt offers the line of the row selected.
    EXPECT_EQ(Utf8(prompt.title), "Go to Line");
    EXPECT_EQ(Utf8(prompt.message), "Line of the list file, from 1 to 9:");
    EXPECT_EQ(Utf8(prompt.filename), c.view == kCommandShowAll ? "2" : "4");
    EXPECT_TRUE(InGrid(grid, wxWindow::FindFocus())) << "the keys work on the grid again";
  }
}

TEST(GridColumns, ColumnWidthsFitTheFirstRowsAndTheUsersWidthsComeBack) {
  TempFolder folder;
  std::string list = "Phone;Note;City\n+49 30 1;" + std::string(30, 'w') + ";Berlin\n";
  for (int i = 2; i < 1000; ++i) list += "+49 30 " + std::to_string(i) + ";n;Bonn\n";
  // Past the rows measured: no reason to read the whole list.
  list += "+49 30 1000;" + std::string(60, 'w') + ";Bonn\n";
  WriteBytes(folder / "notes.csv", list);
  WriteBytes(folder / "other.csv", "City;Phone\nKöln;+49 221 1\n");

  int draggedWidth = 0;
  {
    guitest::Window window;
    Open(window.get(), folder / "notes.csv");
    ValidatorGrid* grid = window->GetGrid();
    ASSERT_EQ(ColumnLabels(grid),
              (std::vector<std::string>{"Result", "Country", "Phone Number", "Note", "City"}));
    wxClientDC dc(grid);
    dc.SetFont(grid->GetDefaultCellFont());
    EXPECT_EQ(grid->GetColSize(3), dc.GetTextExtent(std::string(30, 'w')).x + 8);

    // The edge of the Note column dragged 40 pixels to the right.
    window->SetSize(1200, 700);
    guitest::RunUntil([&] { return window->GetSize() == wxSize(1200, 700); });
    window->Raise();
    const int before = grid->GetColSize(3);
    int right = -1;
    for (int column = 0; column <= 3; ++column) right += grid->GetColSize(column);
    const wxPoint edge =
        grid->GetGridColLabelWindow()->ClientToScreen(wxPoint(right, grid->GetColLabelSize() / 2));
    // Each step reaches the window through the display in its own time.
    auto settle = [] {
      guitest::RunEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    };
    wxUIActionSimulator mouse;
    mouse.MouseMove(edge - wxPoint(30, 0));
    settle();
    mouse.MouseMove(edge - wxPoint(1, 0));
    settle();
    mouse.MouseMove(edge);
    settle();
    mouse.MouseDown();
    settle();
    mouse.MouseMove(edge + wxPoint(20, 0));
    settle();
    mouse.MouseMove(edge + wxPoint(40, 0));
    settle();
    mouse.MouseUp();
    // The width is the user's once the button is up.
    guitest::RunUntil([&] { return !grid->GetChosenWidths().empty(); });
    draggedWidth = grid->GetColSize(3);
    EXPECT_GT(draggedWidth, before + 30);
  }
  // The next start: a list with a Note column shows it as wide as dragged,
  // others fit their contents.
  EXPECT_NE(ReadBytes(PreferencesFilePath())
                .find("ColumnWidths=\"List%3aNote=" + std::to_string(draggedWidth) + "\""),
            std::string::npos)
      << ReadBytes(PreferencesFilePath());
  guitest::Window window;
  Open(window.get(), folder / "notes.csv");
  EXPECT_EQ(window->GetGrid()->GetColSize(3), draggedWidth);
  Open(window.get(), folder / "other.csv");
  EXPECT_EQ(ColumnLabels(window->GetGrid()),
            (std::vector<std::string>{"Result", "Country", "Phone Number", "City"}));
}

}  // namespace
