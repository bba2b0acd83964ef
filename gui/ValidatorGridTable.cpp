/*
 * Adapts the list model to wxGrid. Each method that changes the model's list, view or results
 * calls the model first and then SyncGrid. SyncGrid turns the difference between the counts the
 * grid was last told and the model's new counts into table messages, asks for every value again,
 * refits the columns and sets the sort arrow. Cell texts go through translation for the Result
 * column, through the line-type table for the LineType column, and through ListText for the rest.
 * The constructor gives the model the same shown texts, so filtering and sorting match what the
 * grid displays.
 */
#include "ValidatorGridTable.h"

#include <wx/translation.h>

#include "ValidatorGrid.h"
#include "ValidatorPhoneNumber.h"
#include "wxGUIApplication.h"

namespace {

// The model's column labels and Results, marked here for the catalog: the
// grid shows them in the user's language.
[[maybe_unused]] const char* const kModelTexts[] = {wxTRANSLATE("Result"),
                                                    wxTRANSLATE("Country"),
                                                    wxTRANSLATE("Phone Number"),
                                                    wxTRANSLATE("Line Type"),
                                                    wxTRANSLATE("International Format"),
                                                    wxTRANSLATE("Location"),
                                                    wxTRANSLATE("Need Online Validate"),
                                                    wxTRANSLATE("Duplicate"),
                                                    wxTRANSLATE("Invalid")};

// A text of the model as the grid shows it.
wxString Shown(const std::string& text) { return wxGetTranslation(FromUtf8(text)); }

// The offline check's line types, by the library's name, and the words the
// grid shows for them.
struct LineTypeWords {
  // The line type as the model's value holds it; LineTypeText compares it exactly, case included.
  const char* name;
  // An English text, turned into the user's language by wxGetTranslation only when it is shown.
  const char* words;
};
// The order here is the order ShownLineTypes returns; a line type missing from the table is shown
// as its own text.
constexpr LineTypeWords kLineTypeWords[] = {
    {"FIXED_LINE", wxTRANSLATE("Fixed line")},
    {"MOBILE", wxTRANSLATE("Mobile")},
    {"FIXED_LINE_OR_MOBILE", wxTRANSLATE("Fixed line or mobile")},
    {"TOLL_FREE", wxTRANSLATE("Toll-free")},
    {"PREMIUM_RATE", wxTRANSLATE("Premium rate")},
    {"SHARED_COST", wxTRANSLATE("Shared cost")},
    {"VOIP", wxTRANSLATE("VoIP")},
    {"PERSONAL_NUMBER", wxTRANSLATE("Personal number")},
    {"PAGER", wxTRANSLATE("Pager")},
    {"UAN", wxTRANSLATE("Universal access number")},
    {"VOICEMAIL", wxTRANSLATE("Voicemail")},
    {"UNKNOWN", wxTRANSLATE("Unknown")},
};

}  // namespace

// The attribute starts with one reference, the table's, which the destructor releases; GetAttr
// hands out further references to this same object.
ValidatorGridTable::ValidatorGridTable() : cellAttribute(new wxGridCellAttr) {
  cellAttribute->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTER_VERTICAL);
  // The filter, Find and the sort see the Results and the line types as the
  // grid shows them.
  std::vector<std::pair<std::string, std::string>> shown;
  // Only these three statuses get a shown text, in the same order ShownResults lists them.
  for (const int32_t status :
       {ValidatorPhoneNumber::kStatusUnknown, ValidatorPhoneNumber::kStatusDuplicate,
        ValidatorPhoneNumber::kStatusInvalid}) {
    // Each pair maps the model's English text to its translated form; with no catalog for the
    // user's language, both sides are equal.
    const std::string result = ValidatorListModel::ResultText(status);
    shown.emplace_back(result, ToUtf8(Shown(result)));
  }
  for (const LineTypeWords& type : kLineTypeWords) {
    // Line types map from the library's name, such as FIXED_LINE, to the translated words.
    shown.emplace_back(type.name, ToUtf8(wxGetTranslation(type.words)));
  }
  model.SetShownTexts(std::move(shown));
}

// Grids that still hold references taken through GetAttr keep the attribute alive until they
// release them.
ValidatorGridTable::~ValidatorGridTable() { cellAttribute->DecRef(); }

bool ValidatorGridTable::Load(const std::string& path, FWNotification& error) {
  // A failed load leaves the model as it was, so SyncGrid is skipped and the grid keeps showing
  // the old list.
  if (!model.Load(path, error)) return false;
  SyncGrid();
  return true;
}

void ValidatorGridTable::ApplySelector(const ValidatorPhoneNumberSelector& selector) {
  model.ApplySelector(selector);
  SyncGrid();
}

void ValidatorGridTable::ShowView(ValidatorView view) {
  model.ShowView(view);
  SyncGrid();
}

void ValidatorGridTable::TakeList(ValidatorListModel& loaded) {
  // After the swap, the grid must be told the new counts before it asks for any value of the new
  // list.
  model.Swap(loaded);
  SyncGrid();
}

void ValidatorGridTable::TakeView(ValidatorListModel::PreparedView& prepared) {
  model.TakeView(prepared);
  SyncGrid();
}

void ValidatorGridTable::TakeOfflineResults(ValidatorOfflineCheckedList results) {
  model.TakeOfflineResults(std::move(results));
  SyncGrid();
}

void ValidatorGridTable::SyncGrid() {
  // Null before the table is given to a grid; the counts are still stored below, so GetNumberRows
  // and GetNumberCols report the model's size once a grid attaches.
  wxGrid* grid = GetView();
  const int rows = model.GetNumberRows();
  const int columns = model.GetNumberCols();
  if (grid != nullptr) {
    // Every message and the refit happen inside one batch, so the grid redraws once, at EndBatch.
    grid->BeginBatch();
    // A selection names rows of the list shown before, and only its columns.
    grid->ClearSelection();
    if (rows > rowCount) {
      wxGridTableMessage appended(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - rowCount);
      grid->ProcessTableMessage(appended);
    } else if (rows < rowCount) {
      // Removed from position 0, not from the end: with 120 rows told and 80 now, 40 rows at
      // position 0 go. Which rows go does not matter, because every value is fetched again below.
      wxGridTableMessage deleted(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, rowCount - rows);
      grid->ProcessTableMessage(deleted);
    }
    // Columns come and go at the end: the offline check's three follow the
    // list's fields; a list of other fields is shown anew, column by column.
    if (columns > columnCount) {
      // With N columns told and N+3 now, 3 columns are appended at the end, as when the offline
      // check's three arrive.
      wxGridTableMessage appended(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, columns - columnCount);
      grid->ProcessTableMessage(appended);
    } else if (columns < columnCount) {
      // Deleted from the new count onward, so the leading columns that remain keep their places.
      wxGridTableMessage deleted(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, columns,
                                 columnCount - columns);
      grid->ProcessTableMessage(deleted);
    }
  }
  // Stored whether or not a grid is attached; from here on the grid's count queries answer with
  // the model's size.
  rowCount = rows;
  columnCount = columns;
  if (grid != nullptr) {
    // Rows that kept their index may now hold other records, so the grid is asked to fetch the
    // values again.
    wxGridTableMessage refetch(this, wxGRIDTABLE_REQUEST_VIEW_GET_VALUES);
    grid->ProcessTableMessage(refetch);
    // The widths of the columns and the row labels follow the columns and
    // the length of the list.
    if (auto* validatorGrid = dynamic_cast<ValidatorGrid*>(grid)) validatorGrid->FitColumns();
    // The header of the column sorted by shows the sort's direction.
    const ValidatorViewOrder& order = model.GetViewOrder();
    // The sort column is checked against the new column count, so a sort by a column that is gone
    // shows no arrow.
    if (order.IsSorted() && order.sortColumn < columns) {
      // SetSortingColumn takes whether the sort is ascending, hence the negated descending.
      grid->SetSortingColumn(order.sortColumn, !order.descending);
    } else {
      grid->UnsetSortingColumn();
    }
    grid->EndBatch();
  }
}

bool ValidatorGridTable::IsEmptyCell(int row, int column) { return model.IsEmptyCell(row, column); }

// The column's kind picks the path: for example, MOBILE in a LineType column shows as the
// translation of Mobile, a Result is translated whole, and any other text is decoded by ListText.
wxString ValidatorGridTable::GetValue(int row, int column) {
  const std::string value = model.GetValue(row, column);
  switch (model.KindOfColumn(column)) {
    case ValidatorListModel::ColumnKind::Result:
      return Shown(value);
    case ValidatorListModel::ColumnKind::LineType:
      return LineTypeText(value);
    default:
      return ListText(value);
  }
}

// Linear search of the twelve entries; an unknown name, or one that differs only in case, is shown
// unchanged.
wxString ValidatorGridTable::LineTypeText(const std::string& lineType) {
  for (const LineTypeWords& type : kLineTypeWords) {
    if (lineType == type.name) return wxGetTranslation(type.words);
  }
  return FromUtf8(lineType);
}

std::vector<wxString> ValidatorGridTable::ShownLineTypes() {
  std::vector<wxString> lineTypes;
  for (const LineTypeWords& type : kLineTypeWords) {
    lineTypes.push_back(wxGetTranslation(type.words));
  }
  return lineTypes;
}

wxString ValidatorGridTable::ListText(const std::string& text) {
  wxString characters = wxString::FromUTF8(text);
  // FromUTF8 returns an empty string for bytes that are not valid UTF-8. An empty result from
  // non-empty input therefore means the bytes are taken as Latin-1, which maps each byte to one
  // character.
  if (characters.empty() && !text.empty()) {
    characters = wxString(text.data(), wxConvISO8859_1, text.size());
  }
  return characters;
}

// Only string access is offered, so the grid reads every cell through GetValue.
bool ValidatorGridTable::CanGetValueAs(int, int, const wxString& typeName) {
  return typeName == wxGRID_VALUE_STRING;
}

wxString ValidatorGridTable::GetRowLabelValue(int row) {
  return FromUtf8(model.GetRowLabelValue(row));
}

wxString ValidatorGridTable::GetColLabelValue(int column) {
  const ValidatorListModel::ListField* field = model.ListFieldOf(column);
  // A column that is no list field is one of the model's own columns, and its English label is
  // translated.
  if (field == nullptr) return Shown(model.GetColLabelValue(column));
  // A list field with no name is labelled by its 1-based position: position 0 shows as Column 1.
  if (field->name.empty()) return wxString::Format(_("Column %zu"), field->position + 1);
  return ListText(field->name);
}

std::string ValidatorGridTable::ColumnKey(int column) const {
  // The untranslated label is used, so a width the user chose is found again whatever the
  // interface language.
  const std::string label = model.GetColLabelValue(column);
  return model.ListFieldOf(column) != nullptr ? "List:" + label : label;
}

std::vector<wxString> ValidatorGridTable::ShownResults() {
  std::vector<wxString> results;
  for (const int32_t status :
       {ValidatorPhoneNumber::kStatusUnknown, ValidatorPhoneNumber::kStatusDuplicate,
        ValidatorPhoneNumber::kStatusInvalid}) {
    // The same three statuses, in the same order, as the shown texts given to the model by the
    // constructor.
    results.push_back(Shown(ValidatorListModel::ResultText(status)));
  }
  return results;
}

wxGridCellAttr* ValidatorGridTable::GetAttr(int, int, wxGridCellAttr::wxAttrKind kind) {
  // Row and column attributes are never supplied, so for those kinds the grid uses its defaults.
  if (kind != wxGridCellAttr::Any && kind != wxGridCellAttr::Cell) return nullptr;
  // The caller releases the reference it receives, so one is added for each call; without it, the
  // shared attribute would be freed after the first cell.
  cellAttribute->IncRef();
  return cellAttribute;
}
