#pragma once
// ValidatorGridTable: the data side of the main window's grid. It sits on the
// list model (ValidatorListModel), loads lists into it, switches its views,
// and tells the grid how its rows and columns changed after each of them. The
// grid shows the model's column labels and Results in the user's language.
//
// GUI thread only.

#include <wx/grid.h>

#include <string>
#include <string_view>
#include <vector>

#include "ValidatorListModel.h"

class ValidatorGridTable : public wxGridTableBase {
 public:
  ValidatorGridTable();
  ~ValidatorGridTable() override;

  // Loads and checks the list file at path (UTF-8) and shows all records;
  // false, changing nothing, when it cannot be read (see
  // ValidatorListModel::Load).
  bool Load(const std::string& path, FWNotification& error);
  // Makes the selector's records the current view.
  void ApplySelector(const ValidatorPhoneNumberSelector& selector);
  // Makes the view current.
  void ShowView(ValidatorView view);
  // Gives the offline check's results to the list, which shows their three
  // columns from now on; the rows follow when a view is applied again.
  void TakeOfflineResults(ValidatorOfflineCheckedList results);

  // Takes over the list of loaded, a model of its own; loaded then holds the
  // list shown before (see ValidatorListModel::Swap).
  void TakeList(ValidatorListModel& loaded);
  // Makes the prepared view current; prepared then holds the view shown
  // before (see ValidatorListModel::TakeView).
  void TakeView(ValidatorListModel::PreparedView& prepared);
  // Whether the list file, read again, still is the list shown (see
  // ValidatorListModel::ReadFileMatches); the rows stay as they are.
  void TakeFileMatches(bool matches) { model.TakeFileMatches(matches); }

  // The Results a record can have in a list loaded here, as the grid shows
  // them: the model's texts in the user's language.
  static std::vector<wxString> ShownResults();
  // The offline check's line types as the grid shows them: words in the
  // user's language ("Fixed line or mobile" for FIXED_LINE_OR_MOBILE).
  static std::vector<wxString> ShownLineTypes();
  static wxString LineTypeText(const std::string& lineType);
  // A text of the list as the grid and the clipboard show it: UTF-8, or, for
  // a list of 8-bit characters that are not UTF-8, its bytes taken as
  // Latin-1, so that none is lost.
  static wxString ListText(const std::string& text);

  const std::string& GetStatisticsText() const { return model.GetStatisticsText(); }
  const ValidatorListModel& GetModel() const { return model; }
  // The name under which the width the user gives a column is kept: the
  // label of a column every list has, in English, or "List:" and the label
  // of a list field, so that a list's own "Country" field is not the
  // Country column.
  std::string ColumnKey(int column) const;

  int GetNumberRows() override { return rowCount; }
  int GetNumberCols() override { return columnCount; }
  bool IsEmptyCell(int row, int column) override;
  wxString GetValue(int row, int column) override;
  // The grid is read-only.
  void SetValue(int, int, const wxString&) override {}
  bool CanGetValueAs(int row, int column, const wxString& typeName) override;
  wxString GetRowLabelValue(int row) override;
  wxString GetColLabelValue(int column) override;
  wxGridCellAttr* GetAttr(int row, int column, wxGridCellAttr::wxAttrKind kind) override;

 private:
  // Tells the grid how many rows and columns the list has now, clears its
  // selection, asks it to fetch every value again and lets a ValidatorGrid
  // fit its columns.
  void SyncGrid();

  ValidatorListModel model;
  int rowCount = 0;                                    // rows the grid was last told about
  int columnCount = ValidatorListModel::kColumnCount;  // columns the grid was last told about
  wxGridCellAttr* cellAttribute;  // shared by every cell; one reference is ours
};
