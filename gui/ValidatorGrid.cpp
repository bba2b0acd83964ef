#include "ValidatorGrid.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "ValidatorGridTable.h"
#include "wxGUIApplication.h"

namespace {

// Pixels a column or the row labels give a text beyond its width.
constexpr int kTextMargin = 8;
// The row labels have room for numbers of at least this many digits.
constexpr size_t kRowLabelDigits = 6;

// A column fitted to what it shows is at most this wide, so that a long
// note in one field does not push the others out of the window; the user
// may drag it wider.
constexpr int kWidestFittedColumn = 400;

// What a column shows whole besides its label and the cells measured: the
// widest text it may hold on any row, where that is known.
std::vector<wxString> ExpectedValues(ValidatorListModel::ColumnKind kind) {
  using Kind = ValidatorListModel::ColumnKind;
  switch (kind) {
    case Kind::Result:
      return ValidatorGridTable::ShownResults();
    case Kind::Country:
      return {"WW"};
    case Kind::PhoneNumber:
    case Kind::InternationalFormat:
      return {"+999 999 999 9999"};
    case Kind::LineType:
      return ValidatorGridTable::ShownLineTypes();
    case Kind::Location:
      return {"Frankfurt am Main"};
    default:
      return {};
  }
}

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
  EVT_GRID_COL_SIZE(ValidatorGrid::OnColumnSized)
  EVT_GRID_COL_AUTO_SIZE(ValidatorGrid::OnColumnAutoSize)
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
  EnableDragColSize(true);
  EnableDragGridSize(false);
  EnableDragRowSize(false);
  SetScrollRate(1, lineHeight);
  SetSelectionMode(wxGridSelectRows);
  FitColumns();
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
  const ValidatorListModel* model = Table() != nullptr ? &Table()->GetModel() : nullptr;
  const size_t largestRow = model != nullptr ? model->GetRecordCount() : 0;
  const size_t digits = std::max(kRowLabelDigits, std::to_string(largestRow).size());
  SetRowLabelSize(extent(labelFont, wxString(digits, '9')) + kTextMargin);

  const int columns = GetNumberCols();
  fittedWidths.assign(static_cast<size_t>(columns), 0);
  for (int column = 0; column < columns; ++column) {
    int& width = fittedWidths[static_cast<size_t>(column)];
    // Room beside the label for the arrow of a sort.
    width = extent(labelFont, GetColLabelValue(column)) + 2 * SortArrowHalfWidth() + kTextMargin;
    const ValidatorListModel::ColumnKind kind =
        model != nullptr ? model->KindOfColumn(column) : ValidatorListModel::ColumnKind::None;
    for (const wxString& value : ExpectedValues(kind)) {
      width = std::max(width, extent(cellFont, value));
    }
  }
  // The first rows of the view, never the whole list: a row at a time, as
  // the list's lines are read.
  dc.SetFont(cellFont);
  const int sampleRows = std::min(GetNumberRows(), kSampleRows);
  for (int row = 0; row < sampleRows; ++row) {
    for (int column = 0; column < columns; ++column) {
      int& width = fittedWidths[static_cast<size_t>(column)];
      width = std::max(width, dc.GetTextExtent(GetCellValue(row, column)).GetWidth());
    }
  }
  for (int& width : fittedWidths) width = std::min(width, kWidestFittedColumn) + kTextMargin;
  LayOutColumns();
}

void ValidatorGrid::LayOutColumns() {
  const int columns = GetNumberCols();
  if (Table() == nullptr || fittedWidths.size() != static_cast<size_t>(columns)) return;
  // The last of the columns shown takes what the others leave of the
  // window's width.
  int remaining = GetClientSize().GetWidth() - GetRowLabelSize();
  for (int column = 0; column < columns; ++column) {
    int width = fittedWidths[static_cast<size_t>(column)];
    const std::string key = Table()->ColumnKey(column);
    const auto chosen = std::find_if(chosenWidths.begin(), chosenWidths.end(),
                                     [&key](const auto& entry) { return entry.first == key; });
    if (chosen != chosenWidths.end()) width = chosen->second;
    if (column == columns - 1) width = std::max(width, remaining);
    SetColSize(column, width);
    remaining -= width;
  }
}

void ValidatorGrid::SetChosenWidths(ChosenWidths widths) {
  chosenWidths = std::move(widths);
  if (chosenWidths.size() > kMostChosenWidths) chosenWidths.resize(kMostChosenWidths);
  LayOutColumns();
}

void ValidatorGrid::DrawColLabel(wxDC& dc, int column) {
  wxGrid::DrawColLabel(dc, column);
  if (!IsSortingBy(column)) return;
  // A small triangle at the label's right end, in the labels' colour.
  const int half = SortArrowHalfWidth();
  const int right = GetColRight(column) - kTextMargin;
  const int middle = GetColLabelSize() / 2;
  const int tip = IsSortOrderAscending() ? -half / 2 - 1 : half / 2 + 1;
  const wxPoint arrow[] = {
      {right - 2 * half, middle - tip}, {right, middle - tip}, {right - half, middle + tip}};
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetLabelTextColour()));
  dc.DrawPolygon(3, arrow);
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
  LayOutColumns();
  event.Skip();
}

void ValidatorGrid::ChooseWidth(int column, std::optional<int> width) {
  if (Table() == nullptr || column < 0 || column >= GetNumberCols()) return;
  const std::string key = Table()->ColumnKey(column);
  std::erase_if(chosenWidths, [&key](const auto& entry) { return entry.first == key; });
  if (width.has_value()) chosenWidths.insert(chosenWidths.begin(), {key, *width});
  if (chosenWidths.size() > kMostChosenWidths) chosenWidths.resize(kMostChosenWidths);
  LayOutColumns();
}

void ValidatorGrid::OnColumnSized(wxGridSizeEvent& event) {
  ChooseWidth(event.GetRowOrCol(), GetColSize(event.GetRowOrCol()));
}

// Handled here, so that the grid does not size the column itself.
void ValidatorGrid::OnColumnAutoSize(wxGridSizeEvent& event) {
  ChooseWidth(event.GetRowOrCol(), std::nullopt);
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
