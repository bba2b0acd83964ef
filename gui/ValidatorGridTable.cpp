#include "ValidatorGridTable.h"

#include "wxGUIApplication.h"

ValidatorGridTable::ValidatorGridTable() : cellAttribute(new wxGridCellAttr) {
  cellAttribute->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTER_VERTICAL);
}

ValidatorGridTable::~ValidatorGridTable() { cellAttribute->DecRef(); }

bool ValidatorGridTable::Load(const std::string& path, FWNotification& error) {
  if (!model.Load(path, error)) return false;
  SyncRows();
  return true;
}

void ValidatorGridTable::ApplySelector(const ValidatorPhoneNumberSelector& selector) {
  model.ApplySelector(selector);
  SyncRows();
}

void ValidatorGridTable::ShowView(ValidatorView view) {
  model.ShowView(view);
  SyncRows();
}

void ValidatorGridTable::SyncRows() {
  wxGrid* grid = GetView();
  const int count = model.GetNumberRows();
  if (grid != nullptr) {
    grid->BeginBatch();
    if (count > rowCount) {
      wxGridTableMessage appended(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, count - rowCount);
      grid->ProcessTableMessage(appended);
    } else if (count < rowCount) {
      wxGridTableMessage deleted(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, rowCount - count);
      grid->ProcessTableMessage(deleted);
    }
    wxGridTableMessage refetch(this, wxGRIDTABLE_REQUEST_VIEW_GET_VALUES);
    grid->ProcessTableMessage(refetch);
    grid->EndBatch();
  }
  rowCount = count;
}

bool ValidatorGridTable::IsEmptyCell(int row, int column) { return model.IsEmptyCell(row, column); }

wxString ValidatorGridTable::GetValue(int row, int column) {
  return FromUtf8(model.GetValue(row, column));
}

bool ValidatorGridTable::CanGetValueAs(int, int, const wxString& typeName) {
  return typeName == wxGRID_VALUE_STRING;
}

wxString ValidatorGridTable::GetRowLabelValue(int row) {
  return FromUtf8(model.GetRowLabelValue(row));
}

wxString ValidatorGridTable::GetColLabelValue(int column) {
  return FromUtf8(model.GetColLabelValue(column));
}

wxGridCellAttr* ValidatorGridTable::GetAttr(int, int, wxGridCellAttr::wxAttrKind kind) {
  if (kind != wxGridCellAttr::Any && kind != wxGridCellAttr::Cell) return nullptr;
  cellAttribute->IncRef();
  return cellAttribute;
}
