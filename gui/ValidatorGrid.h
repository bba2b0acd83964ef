#pragma once
// ValidatorGrid: the read-only, row-selecting grid of the main window. TAB
// leaves the grid and Enter moves down, as in a list inside a dialog; the
// Up and Down arrow keys, Page Up and Down, Home and End move the row
// selection (with Shift they extend it), Left and Right scroll the columns,
// Ctrl+A selects every row of the view and Ctrl+C copies the selected rows
// as cells for a spreadsheet, which the context menu offers too. The
// columns are as wide as what they show on the first rows of the view, or
// as the user drags them, which they keep for the next list with such a
// column; the last one takes the rest of the window's width.
//
// GUI thread only.

#include <wx/grid.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ValidatorGridTable;

class ValidatorGrid : public wxGrid {
 public:
  ValidatorGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                long style, const wxString& name);

  // The grid's settings: table, no editing, fixed sizes from the label font,
  // whole-row selection. Takes ownership of table.
  void Setup(ValidatorGridTable* table, const wxFont& labelFont);

  // The height of rows and column labels: 17 pixels, or the font's line
  // height and a margin when that is taller.
  static int LineHeight(wxWindow* window, const wxFont& font);

  // Sets the widths of the row labels and the columns from the fonts, what
  // the columns show on the first rows of the view (at most kSampleRows),
  // the widths the user chose, the length of the list and the width of the
  // window. The table calls it whenever its rows or columns change.
  void FitColumns();
  static constexpr int kSampleRows = 200;

  // The widths the user gave columns by dragging, by the table's column key
  // (ValidatorGridTable::ColumnKey), the latest first; at most
  // kMostChosenWidths are kept.
  using ChosenWidths = std::vector<std::pair<std::string, int>>;
  static constexpr size_t kMostChosenWidths = 100;
  const ChosenWidths& GetChosenWidths() const { return chosenWidths; }
  void SetChosenWidths(ChosenWidths widths);

  // Makes row the cursor's row, selected alone and shown in the window.
  void GoToRow(int row) { MoveToRow(row, false); }

  // The clipboard format of the copied rows' lines as a saved view has them.
  static constexpr const char* kListLinesFormat = "text/csv";

  // Puts the selected rows on the clipboard: as text, tab-separated cells for
  // a spreadsheet (see ValidatorListModel::WriteRowsTable), and in
  // kListLinesFormat the lines they came from as saving the view writes them
  // (see ValidatorListModel::WriteRowsText), even when the list file has
  // changed since; nothing when no row is selected or a job list's files no
  // longer match its records.
  void CopySelectedRows();

  // The column's label, with the arrow of the sort when the rows are
  // sorted by the column: up ascending, down descending.
  void DrawColLabel(wxDC& dc, int column) override;
  // Half the width of that arrow, from the height of the labels.
  int SortArrowHalfWidth() const { return std::max(3, GetColLabelSize() / 5); }

  void OnKeyDown(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);

 private:
  ValidatorGridTable* Table() const;
  // Sets the column widths from the fitted ones, the chosen ones and the
  // window's width.
  void LayOutColumns();
  // Keeps width as the user's choice for the column, or with none forgets
  // the choice; then lays out the columns.
  void ChooseWidth(int column, std::optional<int> width);
  // The selected rows of the view, ascending.
  std::vector<uint32_t> SelectedRows() const;
  // Makes row the cursor's row, shown in the window, and selects it alone,
  // or with extend the rows from the anchor of the selection to it.
  void MoveToRow(int row, bool extend);
  // Makes column the cursor's column, shown in the window; the selection
  // stays as it is.
  void MoveToColumn(int column);
  // The rows that Page Up and Page Down move by: those the window shows.
  int RowsPerPage() const;
  // A menu with Copy and Select All at position (in client coordinates; the
  // mouse position by default).
  void ShowContextMenu(const wxPoint& position = wxDefaultPosition);

  void OnSelectCell(wxGridEvent& event);
  void OnCellRightClick(wxGridEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnUpdateCopy(wxUpdateUIEvent& event);
  // A column dragged to a width keeps it; a double click on its edge fits
  // it to what it shows again.
  void OnColumnSized(wxGridSizeEvent& event);
  void OnColumnAutoSize(wxGridSizeEvent& event);

  // Where a selection made with Shift starts: the row the cursor was last
  // moved to without Shift, by the keys or the mouse.
  int anchorRow = 0;
  // The width each column's contents need, from FitColumns.
  std::vector<int> fittedWidths;
  ChosenWidths chosenWidths;

  wxDECLARE_EVENT_TABLE();
};
