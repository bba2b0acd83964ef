// The grid of the main window: its settings, the column widths that follow
// the window's width, and the keys it handles itself (Enter moves down, TAB
// leaves the grid).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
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

// The width the grid gives a text: its extent in the label font and 8 pixels.
int TextWidth(wxGrid* grid, const wxString& text) {
  wxClientDC dc(grid);
  dc.SetFont(grid->GetLabelFont());
  return dc.GetTextExtent(text).GetWidth() + 8;
}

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

// Presses key in the grid, as its cell area receives key presses.
void PressKey(wxGrid* grid, int key, bool shift) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  event.SetShiftDown(shift);
  event.SetEventObject(grid->GetGridWindow());
  grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
  guitest::ProcessPending();
}

TEST(ValidatorGrid, IsAReadOnlyGridThatSelectsWholeRows) {
  MainWindow* window = guitest::OpenMainWindow();
  ValidatorGrid* grid = window->GetGrid();
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_EQ(grid->GetSelectionMode(), wxGrid::wxGridSelectRows);
  EXPECT_EQ(grid->GetCellHighlightPenWidth(), 0);
  EXPECT_FALSE(grid->CanDragColSize(0));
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
  const int labelWidth = TextWidth(grid, "999999");
  const int resultWidth = TextWidth(grid, "Need Online Validate");
  const int countryWidth = TextWidth(grid, "Country");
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

TEST(ValidatorGrid, ANarrowGridKeepsThePhoneNumberColumnAtItsLabelsWidth) {
  GridFrame frame(wxSize(260, 300));
  ValidatorGrid* grid = frame.grid;
  const int labelWidth = TextWidth(grid, "999999");
  const int resultWidth = TextWidth(grid, "Need Online Validate");
  const int countryWidth = TextWidth(grid, "Country");
  const int phoneWidth = TextWidth(grid, "Phone Number");
  ASSERT_LT(grid->GetClientSize().x - labelWidth - resultWidth - countryWidth, phoneWidth);
  EXPECT_EQ(grid->GetColSize(2), phoneWidth);
  EXPECT_EQ(grid->GetColSize(0), resultWidth);
  EXPECT_EQ(grid->GetColSize(1), countryWidth);
  // The columns are wider than the grid: it scrolls sideways.
  EXPECT_GT(labelWidth + resultWidth + countryWidth + phoneWidth, grid->GetClientSize().x);
  EXPECT_GT(grid->GetScrollRange(wxHORIZONTAL), grid->GetScrollThumb(wxHORIZONTAL));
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
      {"Enter", 0, WXK_RETURN, false, 1, 1, {}},
      {"keypad Enter", 2, WXK_NUMPAD_ENTER, false, 1, 3, {}},
      {"Enter on the last row", 4, WXK_RETURN, false, 1, 4, {}},
      // wxWidgets 3 extends the selection from the cursor's cell, which stays.
      {"Shift+Enter twice", 1, WXK_RETURN, true, 2, std::nullopt, {1, 2, 3}},
      // Other keys keep the grid's own meaning.
      {"Up", 2, WXK_UP, false, 1, 1, {}},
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
    for (int i = 0; i < c.presses; ++i) PressKey(frame.grid, c.key, c.shift);
    if (c.row) {
      EXPECT_EQ(frame.grid->GetGridCursorRow(), *c.row);
    }
    if (c.shift) {
      wxArrayInt selected = frame.grid->GetSelectedRows();
      std::vector<int> rows(selected.begin(), selected.end());
      std::sort(rows.begin(), rows.end());
      EXPECT_EQ(rows, c.selectedRows);
    }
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

    PressKey(frame.grid, WXK_TAB, c.shift);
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

}  // namespace
