// The grid of the main window: its settings, the column widths that follow
// the window's width and the columns shown, and the keys it handles itself
// (Enter moves down, TAB leaves the grid, the arrow and page keys move the
// row selection, Ctrl+A selects all rows and Ctrl+C copies them).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "FWFileTestSupport.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"
#include "gui/GuiTestSupport.h"
#include "wxGUIApplication.h"

namespace {

using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// The width of text in font.
int Extent(wxWindow* window, const wxFont& font, const wxString& text) {
  wxClientDC dc(window);
  dc.SetFont(font);
  return dc.GetTextExtent(text).GetWidth();
}

// The width the grid gives a column: its label in the label font with room
// for the arrow of a sort (twice a fifth of the labels' height, at least 6
// pixels, and 8) or its widest value in the cell font, whichever is wider,
// and 8 pixels.
int ColumnWidth(wxGrid* grid, const wxString& label, const wxString& widestValue) {
  const int arrowRoom = 2 * std::max(3, grid->GetColLabelSize() / 5) + 8;
  return std::max(Extent(grid, grid->GetLabelFont(), label) + arrowRoom,
                  Extent(grid, grid->GetDefaultCellFont(), widestValue)) +
         8;
}

// The width of the row labels: six digits, or as many as the longest list
// has, in the label font and 8 pixels.
int RowLabelWidth(wxGrid* grid, const wxString& digits = "999999") {
  return Extent(grid, grid->GetLabelFont(), digits) + 8;
}

// The widths of the columns every list shows: Result and Country; Phone
// Number at least.
int ResultWidth(wxGrid* grid) { return ColumnWidth(grid, "Result", "Need Online Validate"); }
int CountryWidth(wxGrid* grid) { return ColumnWidth(grid, "Country", "Country"); }
int PhoneWidth(wxGrid* grid) { return ColumnWidth(grid, "Phone Number", "+999 999 999 9999"); }

// The height of one text line in font and 4 pixels.
int LineHeight(wxWindow* window, const wxFont& font) {
  wxClientDC dc(window);
  dc.SetFont(font);
  return dc.GetCharHeight() + 4;
}

// Lets the frame take the size it was given and the grid lay itself out.
void Resize(wxFrame* frame, const wxSize& size) {
  frame->SetSize(size);
  guitest::RunUntil([&] { return frame->GetSize() == size; });
  guitest::ProcessPending();
}

// A frame holding a button, a ValidatorGrid set up as the main window sets
// up its grid, and another button; no minimum size.
class GridFrame {
 public:
  explicit GridFrame(const wxSize& size) : frame(new wxFrame(nullptr, wxID_ANY, "grid")) {
    guitest::GuardDialogs();
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    before = new wxButton(panel, wxID_ANY, "Before");
    grid = new ValidatorGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC,
                             "panel");
    grid->Setup(new ValidatorGridTable, AppNormalFont());
    after = new wxButton(panel, wxID_ANY, "After");
    sizer->Add(before, 0);
    sizer->Add(grid, 1, wxEXPAND);
    sizer->Add(after, 0);
    panel->SetSizer(sizer);
    frame->Show();
    Resize(frame, size);
    // Keyboard focus moves only inside the active window.
    frame->Raise();
    guitest::RunUntil([this] { return frame->IsActive(); });
  }
  ~GridFrame() {
    frame->Destroy();
    guitest::ProcessPending();
  }
  GridFrame(const GridFrame&) = delete;
  GridFrame& operator=(const GridFrame&) = delete;

  ValidatorGridTable* Table() const { return static_cast<ValidatorGridTable*>(grid->GetTable()); }
  void Load(const std::string& path) const {
    FWNotification error;
    EXPECT_TRUE(Table()->Load(path, error)) << error.GetMessage();
  }

  wxFrame* frame;
  wxButton* before;
  ValidatorGrid* grid;
  wxButton* after;
};

// Whether window is the grid or one of its parts.
bool InGrid(wxGrid* grid, wxWindow* window) {
  return window != nullptr && (window == grid || window->GetParent() == grid);
}

// Presses key with the modifiers (wxMOD_SHIFT, wxMOD_CONTROL) in the grid,
// as its cell area receives key presses.
void PressKey(wxGrid* grid, int key, int modifiers = wxMOD_NONE) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
  event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
  event.SetEventObject(grid->GetGridWindow());
  grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
  guitest::ProcessPending();
}

// The selected rows, ascending.
std::vector<int> SelectedRows(wxGrid* grid) {
  std::vector<int> rows;
  for (const wxGridBlockCoords& block : grid->GetSelectedRowBlocks()) {
    for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The rows from first to last.
std::vector<int> Rows(int first, int last) {
  std::vector<int> rows(last - first + 1);
  std::iota(rows.begin(), rows.end(), first);
  return rows;
}

// The text on the clipboard; "<none>" when it holds none.
std::string ClipboardText() {
  wxClipboardLocker clipboard;
  wxTextDataObject data;
  if (!clipboard || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
      !wxTheClipboard->GetData(data)) {
    return "<none>";
  }
  return ToUtf8(data.GetText());
}

// The copied rows' lines as a saved view has them, the clipboard's second
// format; "<none>" when it holds none.
std::string ClipboardLines() {
  wxClipboardLocker clipboard;
  wxCustomDataObject data(wxDataFormat(ValidatorGrid::kListLinesFormat));
  if (!clipboard || !wxTheClipboard->IsSupported(data.GetFormat()) ||
      !wxTheClipboard->GetData(data)) {
    return "<none>";
  }
  return std::string(static_cast<const char*>(data.GetData()), data.GetSize());
}

void SetClipboardText(const std::string& text) {
  wxClipboardLocker clipboard;
  ASSERT_FALSE(!clipboard);
  wxTheClipboard->SetData(new wxTextDataObject(FromUtf8(text)));
}

// Lines of the numbers 1 to count, such as a list of a million numbers.
std::string NumberLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    lines += std::to_string(i);
    lines += '\n';
  }
  return lines;
}

TEST(ValidatorGrid, IsAReadOnlyGridThatSelectsWholeRows) {
  MainWindow* window = guitest::OpenMainWindow();
  ValidatorGrid* grid = window->GetGrid();
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_EQ(grid->GetSelectionMode(), wxGrid::wxGridSelectRows);
  EXPECT_EQ(grid->GetCellHighlightPenWidth(), 0);
  EXPECT_EQ(grid->GetCellHighlightROPenWidth(), 0);
  // Columns take the width the user drags them to; rows keep theirs.
  EXPECT_TRUE(grid->CanDragColSize(0));
  EXPECT_FALSE(grid->CanDragRowSize(0));
  EXPECT_FALSE(grid->CanDragGridSize());
  EXPECT_EQ(grid->GetLabelFont(), AppNormalFont());

  // Rows and column labels are 17 pixels high, or as high as a line of text
  // and a margin where the desktop's font is taller.
  const int height = std::max(
      {17, LineHeight(grid, grid->GetLabelFont()), LineHeight(grid, grid->GetDefaultCellFont())});
  EXPECT_EQ(grid->GetDefaultRowSize(), height);
  EXPECT_EQ(grid->GetColLabelSize(), height);
  int xStep = 0;
  int yStep = 0;
  grid->GetScrollPixelsPerUnit(&xStep, &yStep);
  EXPECT_EQ(xStep, 1);
  EXPECT_EQ(yStep, height);

  int horizontal = 0;
  int vertical = 0;
  grid->GetColLabelAlignment(&horizontal, &vertical);
  EXPECT_EQ(horizontal, wxALIGN_LEFT);
  EXPECT_EQ(vertical, wxALIGN_CENTRE);
  grid->GetRowLabelAlignment(&horizontal, &vertical);
  EXPECT_EQ(horizontal, wxALIGN_RIGHT);
  EXPECT_EQ(vertical, wxALIGN_CENTRE);
  guitest::CloseWindow(window);
}

TEST(ValidatorGrid, CellsAreLeftAlignedAndVerticallyCentred) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, "+49 30 1111111\n+49 30 2222222\n");
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ASSERT_EQ(frame.grid->GetNumberRows(), 2);
  for (int column = 0; column < 3; ++column) {
    int horizontal = 0;
    int vertical = 0;
    frame.grid->GetCellAlignment(1, column, &horizontal, &vertical);
    EXPECT_EQ(horizontal, wxALIGN_LEFT) << column;
    EXPECT_EQ(vertical, wxALIGN_CENTER_VERTICAL) << column;
  }
}

TEST(ValidatorGrid, ThePhoneNumberColumnTakesTheWidthTheOthersLeave) {
  MainWindow* window = guitest::OpenMainWindow();
  ValidatorGrid* grid = window->GetGrid();
  const int labelWidth = RowLabelWidth(grid);
  const int resultWidth = ResultWidth(grid);
  const int countryWidth = CountryWidth(grid);
  int previousFrameWidth = 0;
  int previousPhoneWidth = 0;
  for (int frameWidth : {800, 1000, 1200, 760}) {
    SCOPED_TRACE(frameWidth);
    Resize(window, wxSize(frameWidth, 600));
    EXPECT_EQ(grid->GetRowLabelSize(), labelWidth);
    EXPECT_EQ(grid->GetColSize(0), resultWidth);
    EXPECT_EQ(grid->GetColSize(1), countryWidth);
    EXPECT_EQ(grid->GetColSize(2),
              grid->GetClientSize().x - labelWidth - resultWidth - countryWidth);
    // The column follows the window pixel for pixel.
    if (previousFrameWidth != 0) {
      EXPECT_EQ(grid->GetColSize(2) - previousPhoneWidth, frameWidth - previousFrameWidth);
    }
    previousFrameWidth = frameWidth;
    previousPhoneWidth = grid->GetColSize(2);
  }
  guitest::CloseWindow(window);
}

TEST(ValidatorGrid, ANarrowGridKeepsThePhoneNumberColumnWideEnoughForALongNumber) {
  GridFrame frame(wxSize(260, 300));
  ValidatorGrid* grid = frame.grid;
  const int labelWidth = RowLabelWidth(grid);
  const int resultWidth = ResultWidth(grid);
  const int countryWidth = CountryWidth(grid);
  const int phoneWidth = PhoneWidth(grid);
  ASSERT_LT(grid->GetClientSize().x - labelWidth - resultWidth - countryWidth, phoneWidth);
  EXPECT_EQ(grid->GetColSize(2), phoneWidth);
  EXPECT_EQ(grid->GetColSize(0), resultWidth);
  EXPECT_EQ(grid->GetColSize(1), countryWidth);
  // The columns are wider than the grid: it scrolls sideways.
  EXPECT_GT(labelWidth + resultWidth + countryWidth + phoneWidth, grid->GetClientSize().x);
  EXPECT_GT(grid->GetScrollRange(wxHORIZONTAL), grid->GetScrollThumb(wxHORIZONTAL));

  // Right and Left scroll the columns into view; the row stays selected.
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, "+49 30 1111111\n+49 30 2222222\n");
  frame.Load(list);
  grid->SetGridCursor(1, 0);
  grid->SelectRow(1);
  PressKey(grid, WXK_RIGHT);
  PressKey(grid, WXK_RIGHT);
  PressKey(grid, WXK_RIGHT);
  EXPECT_EQ(grid->GetGridCursorCol(), 2);
  int scrolled = 0;
  grid->GetViewStart(&scrolled, nullptr);
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(SelectedRows(grid), std::vector<int>{1});
  PressKey(grid, WXK_LEFT);
  PressKey(grid, WXK_LEFT);
  EXPECT_EQ(grid->GetGridCursorCol(), 0);
  grid->GetViewStart(&scrolled, nullptr);
  EXPECT_EQ(scrolled, 0);
  EXPECT_EQ(SelectedRows(grid), std::vector<int>{1});
}

TEST(ValidatorGrid, EnterMovesTheCursorDown) {
  struct Case {
    const char* what;
    int startRow;
    int key;
    bool shift;
    int presses;
    std::optional<int> row;         // the cursor's row afterwards
    std::vector<int> selectedRows;  // the rows selected afterwards
  };
  const Case cases[] = {
      {"Enter", 0, WXK_RETURN, false, 1, 1, {1}},
      {"keypad Enter", 2, WXK_NUMPAD_ENTER, false, 1, 3, {3}},
      {"Enter on the last row", 4, WXK_RETURN, false, 1, 4, {4}},
      // Shift extends the selection from the row where it started.
      {"Shift+Enter twice", 1, WXK_RETURN, true, 2, 3, {1, 2, 3}},
      {"Up", 2, WXK_UP, false, 1, 1, {1}},
  };
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list,
             "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n+49 30 2222222\n+49 30 5555555\n");
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ASSERT_EQ(frame.grid->GetNumberRows(), 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.grid->ClearSelection();
    frame.grid->SetGridCursor(c.startRow, 0);
    for (int i = 0; i < c.presses; ++i) {
      PressKey(frame.grid, c.key, c.shift ? wxMOD_SHIFT : wxMOD_NONE);
    }
    if (c.row) {
      EXPECT_EQ(frame.grid->GetGridCursorRow(), *c.row);
    }
    wxArrayInt selected = frame.grid->GetSelectedRows();
    std::vector<int> rows(selected.begin(), selected.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.selectedRows);
  }
}

TEST(ValidatorGrid, OneTabMovesTheFocusFromTheCellsToTheNextOrPreviousControl) {
  struct Case {
    bool shift;
    const char* expected;  // the label of the button that gets the focus
  };
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n");
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  for (const Case& c : {Case{false, "After"}, Case{true, "Before"}}) {
    SCOPED_TRACE(c.expected);
    // The focus is in the cells, as after a click on one.
    frame.grid->GetGridWindow()->SetFocus();
    frame.grid->SetGridCursor(1, 0);
    guitest::RunUntil([&] { return InGrid(frame.grid, wxWindow::FindFocus()); });
    ASSERT_TRUE(InGrid(frame.grid, wxWindow::FindFocus()));

    PressKey(frame.grid, WXK_TAB, c.shift ? wxMOD_SHIFT : wxMOD_NONE);
    wxWindow* focus = nullptr;
    guitest::RunUntil([&] {
      focus = wxWindow::FindFocus();
      return focus == frame.before || focus == frame.after;
    });
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->GetLabel(), c.expected);
    // TAB is not the grid's: the cursor stays in its cell.
    EXPECT_EQ(frame.grid->GetGridCursorRow(), 1);
    EXPECT_EQ(frame.grid->GetGridCursorCol(), 0);
  }
}

TEST(ValidatorGrid, TheKeysMoveTheRowSelection) {
  struct Press {
    int key;
    int modifiers;
  };
  struct Case {
    const char* what;
    int startRow;
    std::vector<Press> presses;
    int row;                        // the cursor's row afterwards
    std::vector<int> selectedRows;  // the rows selected afterwards
  };
  const Case cases[] = {
      {"Down", 2, {{WXK_DOWN, wxMOD_NONE}}, 3, {3}},
      {"keypad Down", 2, {{WXK_NUMPAD_DOWN, wxMOD_NONE}}, 3, {3}},
      {"Up", 2, {{WXK_UP, wxMOD_NONE}}, 1, {1}},
      {"Up on the first row", 0, {{WXK_UP, wxMOD_NONE}}, 0, {0}},
      {"Down on the last row", 49, {{WXK_DOWN, wxMOD_NONE}}, 49, {49}},
      {"Home", 20, {{WXK_HOME, wxMOD_NONE}}, 0, {0}},
      {"Ctrl+Home", 20, {{WXK_HOME, wxMOD_CONTROL}}, 0, {0}},
      {"End", 3, {{WXK_END, wxMOD_NONE}}, 49, {49}},
      {"Ctrl+End", 3, {{WXK_END, wxMOD_CONTROL}}, 49, {49}},
      {"Down, Down, Up",
       5,
       {{WXK_DOWN, wxMOD_NONE}, {WXK_DOWN, wxMOD_NONE}, {WXK_UP, wxMOD_NONE}},
       6,
       {6}},
      {"Shift+Down twice", 3, {{WXK_DOWN, wxMOD_SHIFT}, {WXK_DOWN, wxMOD_SHIFT}}, 5, {3, 4, 5}},
      {"Shift+Up twice", 3, {{WXK_UP, wxMOD_SHIFT}, {WXK_UP, wxMOD_SHIFT}}, 1, {1, 2, 3}},
      // The selection turns around the row where it started.
      {"Shift+Down twice, then Shift+Up three times",
       3,
       {{WXK_DOWN, wxMOD_SHIFT},
        {WXK_DOWN, wxMOD_SHIFT},
        {WXK_UP, wxMOD_SHIFT},
        {WXK_UP, wxMOD_SHIFT},
        {WXK_UP, wxMOD_SHIFT}},
       2,
       {2, 3}},
      {"Shift+End", 45, {{WXK_END, wxMOD_SHIFT}}, 49, Rows(45, 49)},
      {"Shift+Home", 2, {{WXK_HOME, wxMOD_SHIFT}}, 0, {0, 1, 2}},
      // Without Shift a new selection starts.
      {"Shift+Down, then Down", 3, {{WXK_DOWN, wxMOD_SHIFT}, {WXK_DOWN, wxMOD_NONE}}, 5, {5}},
      {"Ctrl+A", 7, {{'A', wxMOD_CONTROL}}, 7, Rows(0, 49)},
      // Left and Right keep the selection, and where a Shift selection
      // started.
      {"Down, Right", 3, {{WXK_DOWN, wxMOD_NONE}, {WXK_RIGHT, wxMOD_NONE}}, 4, {4}},
      {"Shift+Down, Right, Left, Shift+Down",
       3,
       {{WXK_DOWN, wxMOD_SHIFT},
        {WXK_RIGHT, wxMOD_NONE},
        {WXK_NUMPAD_LEFT, wxMOD_NONE},
        {WXK_DOWN, wxMOD_SHIFT}},
       5,
       {3, 4, 5}},
  };
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, NumberLines(50));
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  ASSERT_EQ(grid->GetNumberRows(), 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // As after a click on the row.
    grid->ClearSelection();
    grid->SetGridCursor(c.startRow, 0);
    for (const Press& press : c.presses) PressKey(grid, press.key, press.modifiers);
    EXPECT_EQ(grid->GetGridCursorRow(), c.row);
    EXPECT_EQ(SelectedRows(grid), c.selectedRows);
    // The cursor's row is shown, highlighted as selected.
    EXPECT_TRUE(grid->IsVisible(c.row, 0));
    EXPECT_TRUE(grid->IsInSelection(c.row, 0));
  }
}

TEST(ValidatorGrid, PageDownAndPageUpMoveByTheRowsShown) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, NumberLines(100));
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  grid->SetGridCursor(0, 0);
  int shown = 0;
  while (grid->IsVisible(shown, 0)) ++shown;
  ASSERT_GT(shown, 5);

  std::vector<int> rows = {0};
  for (int key : {WXK_PAGEDOWN, WXK_PAGEDOWN, WXK_NUMPAD_PAGEDOWN}) {
    PressKey(grid, key);
    rows.push_back(grid->GetGridCursorRow());
    EXPECT_EQ(SelectedRows(grid), std::vector<int>{rows.back()});
    EXPECT_TRUE(grid->IsVisible(rows.back(), 0));
  }
  // Each page moves by the rows the window shows, or to the last row.
  EXPECT_EQ(rows[1], shown);
  EXPECT_EQ(rows[2], 2 * shown);
  EXPECT_EQ(rows[3], std::min(99, 3 * shown));
  PressKey(grid, WXK_PAGEUP);
  EXPECT_EQ(grid->GetGridCursorRow(), rows[3] - shown);
  PressKey(grid, WXK_HOME);
  PressKey(grid, WXK_PAGEDOWN, wxMOD_SHIFT);
  EXPECT_EQ(SelectedRows(grid), Rows(0, shown));
  PressKey(grid, WXK_NUMPAD_PAGEUP, wxMOD_SHIFT);
  EXPECT_EQ(SelectedRows(grid), std::vector<int>{0});
}

// Ctrl+C puts the selected rows on the clipboard as cells for a
// spreadsheet, and in a second format as saving the view writes them.
TEST(ValidatorGrid, CtrlCCopiesTheSelectedRowsAsCellsAndAsSavingTheViewWritesThem) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  // A DOS list with a header, a field that needs quotes and an accented
  // letter, which the saved view quotes too.
  WriteBytes(list,
             "Name;Phone\r\n\xC3\x84rzte;+49 30 1111111\r\n\"a;b\";+49 30 2222222\r\n"
             "c;+49 30 1111111\r\nd;+49 30 4444444\r\n");
  const std::string header =
      "Name;Phone;Status;Line Type;Format National;Format International;Country;Location";
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  const ValidatorListModel& model = frame.Table()->GetModel();

  // Rows 2 and 4, the second added as a Ctrl+click adds it.
  grid->SetGridCursor(1, 0);
  grid->SelectRow(1);
  grid->SelectRow(3, true);
  PressKey(grid, 'C', wxMOD_CONTROL);
  EXPECT_EQ(
      ClipboardText(),
      "Name\tPhone\tStatus\tLine Type\tFormat National\tFormat International\tCountry\t"
      "Location\na;b\t+49 30 2222222\tUNKNOWN\t\t\t\t\t\nd\t+49 30 4444444\tUNKNOWN\t\t\t\t\t\n");
  EXPECT_EQ(ClipboardLines(), header +
                                  "\r\n\"a;b\";+49 30 2222222;UNKNOWN;;;;;"
                                  "\r\nd;+49 30 4444444;UNKNOWN;;;;;");

  // Ctrl+A and Ctrl+C: the text saving the view writes.
  PressKey(grid, 'A', wxMOD_CONTROL);
  PressKey(grid, 'C', wxMOD_CONTROL);
  EXPECT_EQ(ClipboardLines(), model.GetViewText());

  // Ctrl+Insert copies too; so does the context menu's Copy, whose Select
  // All selects every row.
  PressKey(grid, WXK_HOME);
  PressKey(grid, WXK_INSERT, wxMOD_CONTROL);
  EXPECT_EQ(ClipboardLines(), header + "\r\n\"\xC3\x84rzte\";+49 30 1111111;UNKNOWN;;;;;");
  guitest::Command(grid, wxID_SELECTALL);
  EXPECT_EQ(SelectedRows(grid), Rows(0, 3));
  SetClipboardText("before");
  guitest::Command(grid, wxID_COPY);
  EXPECT_EQ(ClipboardLines(), model.GetViewText());

  // The rows of another view are copied as that view is saved.
  frame.Table()->ShowView(ValidatorView::Duplicates);
  grid->SelectRow(0);
  PressKey(grid, 'C', wxMOD_CONTROL);
  EXPECT_EQ(ClipboardLines(), header + "\r\nc;+49 30 1111111;DUPLICATE;;;;;");

  // Nothing selected: the clipboard keeps what it had.
  SetClipboardText("before");
  grid->ClearSelection();
  PressKey(grid, 'C', wxMOD_CONTROL);
  EXPECT_EQ(ClipboardText(), "before");
  EXPECT_EQ(ClipboardLines(), "<none>");

  // A list that changed on disk, or was deleted, before the view was chosen:
  // the rows shown copy the lines they came from, as the list was checked.
  frame.Table()->ShowView(ValidatorView::All);
  const std::string allRows = model.GetViewText();
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "rewritten");
    if (deleted) {
      std::filesystem::remove(list);
    } else {
      WriteBytes(list, "Name;Phone\r\n1;2\r\n");
    }
    frame.Table()->ShowView(ValidatorView::All);
    SetClipboardText("before");
    PressKey(grid, 'A', wxMOD_CONTROL);
    PressKey(grid, 'C', wxMOD_CONTROL);
    EXPECT_EQ(ClipboardLines(), allRows);
    EXPECT_EQ(grid->GetRowLabelValue(3), "4");
  }
}

// A list of 8-bit characters that are not UTF-8 keeps its bytes: the grid
// shows them, and Ctrl+C copies them, as Latin-1 characters.
TEST(ValidatorGrid, ACellOfAListThatIsNotUtf8ShowsItsCharacters) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list,
             "Phone;Country\n+43 1 234567;S\xFC"
             "dland\n+43 1 7654321;\n");
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  EXPECT_EQ(ToUtf8(grid->GetCellValue(0, 1)),
            "S\xC3\xBC"
            "dland");
  EXPECT_EQ(ToUtf8(grid->GetCellValue(0, 2)), "+43 1 234567");
  EXPECT_EQ(ToUtf8(grid->GetCellValue(1, 1)), "");

  grid->SelectRow(0);
  PressKey(grid, 'C', wxMOD_CONTROL);
  EXPECT_EQ(ClipboardLines(),
            "Phone;Country;Status;Line Type;Format National;Format International;Country;"
            "Location\n+43 1 234567;\"S\xC3\xBC"
            "dland\";UNKNOWN;;;;;");
}

TEST(ValidatorGrid, AMillionRowsHaveRoomForTheirLabelsAndAreCopiedWhole) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, NumberLines(1000000));
  GridFrame frame(wxSize(600, 400));
  ValidatorGrid* grid = frame.grid;
  EXPECT_EQ(grid->GetRowLabelSize(), RowLabelWidth(grid));
  frame.Load(list);
  ASSERT_EQ(grid->GetNumberRows(), 1000000);
  EXPECT_EQ(grid->GetRowLabelValue(999999), "1000000");
  EXPECT_GE(grid->GetRowLabelSize(), RowLabelWidth(grid, "1000000"));

  PressKey(grid, WXK_END);
  EXPECT_TRUE(grid->IsVisible(999999, 0));
  PressKey(grid, 'A', wxMOD_CONTROL);
  PressKey(grid, 'C', wxMOD_CONTROL);
  const std::string copied = ClipboardLines();
  EXPECT_EQ(copied.size(), frame.Table()->GetModel().GetViewText().size());
  EXPECT_TRUE(copied == frame.Table()->GetModel().GetViewText());
}

TEST(ValidatorGrid, ARightClickSelectsTheRowAndOffersCopyAndSelectAll) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, "+49 30 1111111\n+49 30 2222222\n+49 30 3333333\n");
  GridFrame frame(wxSize(600, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  grid->SetGridCursor(0, 0);
  grid->SelectRow(0);
  SetClipboardText("before");

  // The menu's items as it opens; then Copy is chosen by its mnemonic.
  std::vector<std::string> items;
  grid->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    for (const wxMenuItem* item : event.GetMenu()->GetMenuItems()) {
      items.push_back(ToUtf8(item->GetItemLabel()) + (item->IsEnabled() ? "" : " (disabled)"));
    }
    grid->CallAfter([] { wxUIActionSimulator().Char('c'); });
    event.Skip();
  });
  const wxRect cell = grid->CellToRect(2, 2);
  wxUIActionSimulator mouse;
  mouse.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetLeftTop() + wxPoint(4, 4)));
  mouse.MouseClick(wxMOUSE_BTN_RIGHT);
  guitest::RunUntil([] { return ClipboardText() != "before"; });
  EXPECT_EQ(items, (std::vector<std::string>{"&Copy\tCtrl+C", "Select &All\tCtrl+A"}));
  EXPECT_EQ(SelectedRows(grid), std::vector<int>{2});
  EXPECT_EQ(ClipboardLines(), "+49 30 3333333,UNKNOWN,,,,,");
}

// A list of numbers the offline check finds valid and invalid.
const char kCheckedList[] =
    "+49 151 23456789\n"  // a German mobile number
    "030 12\n"            // too short
    "+44 20 7946 0018\n"  // a London number
    "+1 201-555-0123\n";  // a US number

TEST(ValidatorGrid, AfterAnOfflineCheckTheGridShowsThreeMoreColumns) {
  TempFolder folder;
  const std::string list = folder / "numbers.txt";
  WriteBytes(list, kCheckedList);
  GridFrame frame(wxSize(1000, 400));
  frame.Load(list);
  ValidatorGrid* grid = frame.grid;
  ASSERT_EQ(grid->GetNumberCols(), 3);
  PressKey(grid, 'A', wxMOD_CONTROL);
  auto results = frame.Table()->GetModel().CheckNumbersOffline();
  ASSERT_TRUE(results.has_value());
  frame.Table()->TakeOfflineResults(std::move(*results));
  guitest::ProcessPending();

  ASSERT_EQ(grid->GetNumberCols(), 6);
  // A selection made for three columns is gone; a new one spans all six.
  EXPECT_TRUE(SelectedRows(grid).empty());
  PressKey(grid, WXK_END);
  EXPECT_TRUE(grid->IsInSelection(3, 5));
  EXPECT_EQ(grid->GetColLabelValue(3), "Line Type");
  EXPECT_EQ(grid->GetColLabelValue(4), "International Format");
  EXPECT_EQ(grid->GetColLabelValue(5), "Location");
  const std::vector<std::vector<std::string>> cells = {
      {"Need Online Validate", "", "+49 151 23456789", "Mobile", "+49 1512 3456789", "Germany"},
      {"Invalid", "", "030 12", "", "", ""},
      {"Need Online Validate", "", "+44 20 7946 0018", "Fixed line", "+44 20 7946 0018", "London"},
      {"Need Online Validate", "", "+1 201-555-0123", "Fixed line or mobile", "+1 201-555-0123",
       "New Jersey"},
  };
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 6; ++column) {
      EXPECT_EQ(ToUtf8(grid->GetCellValue(row, column)), cells[row][column]) << row << column;
    }
  }
  // Each column has room for its label and its widest value, the Line Type
  // for every line type; Location takes the rest of the window's width.
  EXPECT_EQ(grid->GetColSize(0), ResultWidth(grid));
  EXPECT_EQ(grid->GetColSize(1), CountryWidth(grid));
  EXPECT_EQ(grid->GetColSize(2), PhoneWidth(grid));
  int lineTypeWidth = 0;
  for (const char* lineType : {"Fixed line or mobile", "Universal access number"}) {
    lineTypeWidth = std::max(lineTypeWidth, ColumnWidth(grid, "Line Type", lineType));
  }
  EXPECT_EQ(grid->GetColSize(3), lineTypeWidth);
  EXPECT_EQ(grid->GetColSize(4), ColumnWidth(grid, "International Format", "+999 999 999 9999"));
  int others = grid->GetRowLabelSize();
  for (int column = 0; column < 5; ++column) others += grid->GetColSize(column);
  EXPECT_EQ(grid->GetColSize(5), grid->GetClientSize().x - others);

  // The columns stay when the view changes, and go with a new list, as
  // does the selection.
  frame.Table()->ShowView(ValidatorView::BadNumbers);
  EXPECT_EQ(grid->GetNumberCols(), 6);
  PressKey(grid, 'A', wxMOD_CONTROL);
  frame.Load(list);
  ASSERT_EQ(grid->GetNumberCols(), 3);
  EXPECT_TRUE(SelectedRows(grid).empty());
  PressKey(grid, WXK_DOWN);
  EXPECT_EQ(SelectedRows(grid), std::vector<int>{1});
  EXPECT_EQ(grid->GetColSize(2), grid->GetClientSize().x - grid->GetRowLabelSize() -
                                     ResultWidth(grid) - CountryWidth(grid));
}

}  // namespace
