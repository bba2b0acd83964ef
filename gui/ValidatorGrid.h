#pragma once
// ValidatorGrid: the read-only, row-selecting grid of the main window. TAB
// leaves the grid and Enter moves down, as in a list inside a dialog; the
// Up and Down arrow keys, Page Up and Down, Home and End move the row
// selection (with Shift they extend it), Left and Right scroll the columns,
// Ctrl+A selects every row of the view and Ctrl+C copies the selected rows
// as cells for a spreadsheet, which the context menu offers too. The columns are as wide as
// their widest expected text, and the last one takes the rest of the window's width: Phone Number,
// or Location when the offline check's columns are shown.
//
// GUI thread only.

#include <wx/grid.h>

#include <cstdint>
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

  // Sets the widths of the row labels and the columns from the fonts, the
  // columns shown, the length of the list and the width of the window. The
  // table calls it whenever its rows or columns change.
  void FitColumns();

  // The clipboard format of the copied rows' lines as a saved view has them.
  static constexpr const char* kListLinesFormat = "text/csv";

  // Puts the selected rows on the clipboard: as text, tab-separated cells for
  // a spreadsheet (see ValidatorListModel::WriteRowsTable), and in
  // kListLinesFormat the lines they came from as saving the view writes them
  // (see ValidatorListModel::WriteRowsText), even when the list file has
  // changed since; nothing when no row is selected or a job list's files no
  // longer match its records.
  void CopySelectedRows();

  void OnKeyDown(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);

 private:
  ValidatorGridTable* Table() const;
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

  // Where a selection made with Shift starts: the row the cursor was last
  // moved to without Shift, by the keys or the mouse.
  int anchorRow = 0;

  wxDECLARE_EVENT_TABLE();
};
