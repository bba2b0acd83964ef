#include "ValidatorGrid.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "ValidatorGridTable.h"
#include "wxGUIApplication.h"

namespace {

// Pixels a column or the row labels give a text beyond its width.
constexpr int kTextMargin = 8;
// The row labels have room for numbers of at least this many digits.
constexpr size_t kRowLabelDigits = 6;

// What each column shows whole besides its label: in the cell font its
// widest expected value (a country code, a number, ...); the Result column
// its widest Result.
constexpr const char* kWidestValues[] = {
    "", "WW", "+999 999 999 9999", "FIXED_LINE_OR_MOBILE", "+999 999 999 9999", "Frankfurt am Main",
};
constexpr int kWidestValuesCount = static_cast<int>(std::size(kWidestValues));

}  // namespace

wxBEGIN_EVENT_TABLE(ValidatorGrid, wxGrid)
  EVT_KEY_DOWN(ValidatorGrid::OnKeyDown)
  EVT_SIZE(ValidatorGrid::OnSize)
  EVT_GRID_SELECT_CELL(ValidatorGrid::OnSelectCell)
  EVT_GRID_CELL_RIGHT_CLICK(ValidatorGrid::OnCellRightClick)
  EVT_GRID_LABEL_RIGHT_CLICK(ValidatorGrid::OnCellRightClick)
  EVT_CONTEXT_MENU(ValidatorGrid::OnContextMenu)
  EVT_MENU(wxID_COPY, ValidatorGrid::OnCopy)
  EVT_MENU(wxID_SELECTALL, ValidatorGrid::OnSelectAll)
  EVT_UPDATE_UI(wxID_COPY, ValidatorGrid::OnUpdateCopy)
wxEND_EVENT_TABLE()

ValidatorGrid::ValidatorGrid(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, long style, const wxString& name)
    : wxGrid(parent, id, position, size, style, name) {
  SetCellHighlightPenWidth(0);
  // The cell area takes the keyboard focus. On GTK the grid's own window
  // would take it too, right after the cells, so TAB would stop there once
  // before leaving the grid.
  SetCanFocus(false);
}

int ValidatorGrid::LineHeight(wxWindow* window, const wxFont& font) {
  wxClientDC dc(window);
  dc.SetFont(font);
  return std::max(17, dc.GetCharHeight() + 4);
}

void ValidatorGrid::Setup(ValidatorGridTable* table, const wxFont& labelFont) {
  SetTable(table, true, wxGridSelectCells);
  EnableEditing(false);
  // No frame around the current cell, read-only or not: the selected row
  // shows where the cursor is.
  SetCellHighlightPenWidth(0);
  SetCellHighlightROPenWidth(0);
  const int lineHeight =
      std::max(LineHeight(this, labelFont), LineHeight(this, GetDefaultCellFont()));
  SetDefaultColSize(64, false);
  SetDefaultRowSize(lineHeight, false);
  SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTER_VERTICAL);
  SetColLabelSize(lineHeight);
  SetLabelFont(labelFont);
  SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTER_VERTICAL);
  SetRowLabelSize(64);
  EnableDragColSize(false);
  EnableDragGridSize(false);
  EnableDragRowSize(false);
  SetScrollRate(1, lineHeight);
  SetSelectionMode(wxGridSelectRows);
}

ValidatorGridTable* ValidatorGrid::Table() const {
  return static_cast<ValidatorGridTable*>(GetTable());
}

void ValidatorGrid::FitColumns() {
  wxClientDC dc(this);
  const wxFont labelFont =
      GetLabelFont().IsOk() ? GetLabelFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxFont cellFont = GetDefaultCellFont();
  auto extent = [&dc](const wxFont& font, const wxString& text) {
    dc.SetFont(font);
    return dc.GetTextExtent(text).GetWidth();
  };

  // The row labels number the rows of the whole list.
  const size_t largestRow = Table() != nullptr ? Table()->GetModel().GetRecords().size() : 0;
  const size_t digits = std::max(kRowLabelDigits, std::to_string(largestRow).size());
  const int labelWidth = extent(labelFont, wxString(digits, '9')) + kTextMargin;
  SetRowLabelSize(labelWidth);

  // The last of the columns shown takes what the others leave of the
  // window's width.
  const int columns = std::min(GetNumberCols(), kWidestValuesCount);
  int remaining = GetClientSize().GetWidth() - labelWidth;
  for (int column = 0; column < columns; ++column) {
    int valueWidth = extent(cellFont, kWidestValues[column]);
    if (column == 0) {
      for (const wxString& result : ValidatorGridTable::ShownResults()) {
        valueWidth = std::max(valueWidth, extent(cellFont, result));
      }
    }
    int width = std::max(extent(labelFont, GetColLabelValue(column)), valueWidth) + kTextMargin;
    if (column == columns - 1) width = std::max(width, remaining);
    SetColSize(column, width);
    remaining -= width;
  }
}

std::vector<uint32_t> ValidatorGrid::SelectedRows() const {
  std::vector<uint32_t> rows;
  for (const wxGridBlockCoords& block : GetSelectedRowBlocks()) {
    for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row) {
      rows.push_back(static_cast<uint32_t>(row));
    }
  }
  // Blocks selected one by one may overlap and come in any order.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ValidatorGrid::CopySelectedRows() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return;
  const ValidatorListModel& model = Table()->GetModel();
  auto* data = new wxDataObjectComposite;
  {
    wxBusyCursor busy;  // all rows of a big list take a moment
    std::string table;
    std::string listLines;
    auto into = [](std::string& text) {
      return [&text](std::string_view piece) {
        text.append(piece);
        return true;
      };
    };
    if (!model.WriteRowsTable(rows, into(table)) || !model.WriteRowsText(rows, into(listLines))) {
      delete data;
      return;
    }
    // Spreadsheets paste the plain text into cells; a program that asks
    // for CSV gets the lines as a saved view has them.
    data->Add(new wxTextDataObject(ValidatorGridTable::ListText(table)), true);
    const std::string csv = ToUtf8(ValidatorGridTable::ListText(listLines));
    auto* lines = new wxCustomDataObject(wxDataFormat(kListLinesFormat));
    lines->SetData(csv.size(), csv.data());
    data->Add(lines);
  }
  wxClipboardLocker clipboard;
  if (!clipboard) {
    delete data;
    return;
  }
  wxTheClipboard->SetData(data);
}

int ValidatorGrid::RowsPerPage() const {
  return std::max(1, GetGridWindow()->GetClientSize().GetHeight() / GetDefaultRowSize());
}

void ValidatorGrid::MoveToRow(int row, bool extend) {
  const int rows = GetNumberRows();
  if (rows == 0) return;
  row = std::clamp(row, 0, rows - 1);
  const int anchor = extend ? std::clamp(anchorRow, 0, rows - 1) : row;
  const int column = std::max(0, GetGridCursorCol());
  SetGridCursor(row, column);
  // The cursor's move made its row the anchor; Shift keeps the old one.
  anchorRow = anchor;
  // Only up or down: the columns stay scrolled as they are.
  const int shownColumn = GetFirstFullyVisibleColumn();
  MakeCellVisible(row, shownColumn >= 0 ? shownColumn : column);
  ClearSelection();
  SelectBlock(std::min(anchor, row), 0, std::max(anchor, row), GetNumberCols() - 1);
}

void ValidatorGrid::MoveToColumn(int column) {
  if (GetNumberRows() == 0) return;
  column = std::clamp(column, 0, GetNumberCols() - 1);
  const int row = std::max(0, GetGridCursorRow());
  const int anchor = anchorRow;
  SetGridCursor(row, column);
  anchorRow = anchor;
  MakeCellVisible(row, column);
}

void ValidatorGrid::ShowContextMenu(const wxPoint& position) {
  wxMenu menu;
  menu.Append(wxID_COPY, _("&Copy") + "\tCtrl+C");
  menu.Append(wxID_SELECTALL, _("Select &All") + "\tCtrl+A");
  PopupMenu(&menu, position);
}

void ValidatorGrid::OnKeyDown(wxKeyEvent& event) {
  const int row = GetGridCursorRow();
  const bool shift = event.ShiftDown();
  switch (event.GetKeyCode()) {
    case WXK_TAB:
      Navigate(shift ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      DisableCellEditControl();
      MoveToRow(row + 1, shift);
      return;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      MoveToRow(row - 1, shift);
      return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      MoveToRow(row + 1, shift);
      return;
    // The cursor's column has no frame: Left and Right scroll the columns,
    // and the selection stays.
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      MoveToColumn(GetGridCursorCol() - 1);
      return;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      MoveToColumn(GetGridCursorCol() + 1);
      return;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
      MoveToRow(row - RowsPerPage(), shift);
      return;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
      MoveToRow(row + RowsPerPage(), shift);
      return;
    // A list has no columns to go to: Home and End go to its first and last
    // row, with Ctrl or without.
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      MoveToRow(0, shift);
      return;
    case WXK_END:
    case WXK_NUMPAD_END:
      MoveToRow(GetNumberRows() - 1, shift);
      return;
    case 'A':
      if (event.GetModifiers() == wxMOD_CONTROL) {
        SelectAll();
        return;
      }
      break;
    case 'C':
    case WXK_INSERT:
      if (event.GetModifiers() == wxMOD_CONTROL) {
        CopySelectedRows();
        return;
      }
      break;
    default:
      break;
  }
  event.Skip();
}

void ValidatorGrid::OnSize(wxSizeEvent& event) {
  DisableCellEditControl();
  int yStep = 0;
  GetScrollPixelsPerUnit(nullptr, &yStep);
  SetScrollRate(1, yStep);
  FitColumns();
  event.Skip();
}

void ValidatorGrid::OnSelectCell(wxGridEvent& event) {
  anchorRow = event.GetRow();
  event.Skip();
}

void ValidatorGrid::OnCellRightClick(wxGridEvent& event) {
  // A click on a row outside the selection selects that row, as a left
  // click would; the menu then works on what is selected.
  const int row = event.GetRow();
  if (row >= 0 && !IsInSelection(row, 0)) MoveToRow(row, false);
  ShowContextMenu();
}

void ValidatorGrid::OnContextMenu(wxContextMenuEvent& event) {
  // From the keyboard: the menu opens below the cursor's row.
  wxPoint position = event.GetPosition();
  if (position == wxDefaultPosition) {
    const wxRect cell = CellToRect(std::max(0, GetGridCursorRow()), 0);
    const wxPoint below = CalcScrolledPosition(cell.GetBottomLeft());
    position = GetGridWindow()->GetPosition() + wxPoint(0, below.y);
  } else {
    position = ScreenToClient(position);
  }
  ShowContextMenu(position);
}

void ValidatorGrid::OnCopy(wxCommandEvent&) { CopySelectedRows(); }

void ValidatorGrid::OnSelectAll(wxCommandEvent&) { SelectAll(); }

void ValidatorGrid::OnUpdateCopy(wxUpdateUIEvent& event) { event.Enable(IsSelection()); }
