// Fuzz target for list processing: arbitrary bytes as a list file go through
// the analysis, the reading of the records (on one thread and on several,
// which must agree, and answer the first record of each entry), the job
// configuration, all four views and the grid's answers, as loading a list
// and switching views does.
// The same bytes given to the model directly, as the command-line tool gives
// a pipe, must load and show exactly as the file does. The offline check of
// the list must keep the counts right.
// An input with the lowest bit of its first byte set is also tried as a job
// list: its first half becomes the ".jcf" configuration, its second half the
// ".job" and ".txt" files beside it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzFiles.h"
#include "ValidatorListLayout.h"
#include "ValidatorListModel.h"

namespace {

using fuzzfiles::Folder;
using fuzzfiles::WriteFile;

constexpr ValidatorView kViews[] = {ValidatorView::BadNumbers, ValidatorView::Duplicates,
                                    ValidatorView::NeedValidate, ValidatorView::All};

void Exercise(const std::string& path) {
  ValidatorListLayout layout;
  ValidatorListLayout::Records records;
  layout.Analyze(path);
  const ValidatorRecordSet firsts = layout.ReadNumbers(path, records);
  const std::string configuration = layout.JobConfiguration();
  if (configuration.empty()) __builtin_trap();

  // Read on one thread, the list gives the same records as on several.
  ValidatorListLayout single;
  ValidatorListLayout::Records singleRecords;
  single.threads = 1;
  single.Analyze(path);
  single.ReadNumbers(path, singleRecords);
  if (single.JobConfiguration() != configuration || singleRecords.size() != records.size()) {
    __builtin_trap();
  }
  // The records answered as the first of their entries are those that are
  // no repeat.
  if (firsts.RecordCount() != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].SameEntry(singleRecords[i]) || records[i].status != singleRecords[i].status ||
        firsts.Contains(i) == records[i].IsDuplicate()) {
      __builtin_trap();
    }
  }

  ValidatorListModel model;
  FWNotification error;
  if (!model.Load(path, error)) __builtin_trap();
  for (ValidatorView view : kViews) {
    model.ShowView(view);
    const int32_t rows = model.GetNumberRows();
    if (rows < 0 || static_cast<size_t>(rows) > model.GetRecordCount()) __builtin_trap();
    for (int32_t row = -1; row <= rows; ++row) {
      model.GetRowLabelValue(row);
      for (int32_t column = -1; column <= model.GetNumberCols(); ++column) {
        model.GetValue(row, column);
      }
    }
  }
}

void CompareWithBytes(const std::string& path, std::string_view bytes) {
  ValidatorListModel fromFile;
  ValidatorListModel fromBytes;
  FWNotification error;
  if (!fromFile.Load(path, error)) __builtin_trap();
  fromBytes.LoadBytes(path, std::string(bytes));
  if (fromFile.GetStatisticsText() != fromBytes.GetStatisticsText()) __builtin_trap();
  for (ValidatorView view : kViews) {
    fromFile.ShowView(view);
    fromBytes.ShowView(view);
    if (fromFile.GetViewRows() != fromBytes.GetViewRows() ||
        fromFile.GetViewText() != fromBytes.GetViewText()) {
      __builtin_trap();
    }
  }
}

// After the offline check the counts, which the model adjusts as the check
// changes records, are those the views find; a second check finds the list
// as the first one left it. (A list that is no job list: its views need no
// result texts, which need the geocoder module.)
void CheckOffline(const std::string& path) {
  ValidatorListModel model;
  FWNotification error;
  if (!model.Load(path, error) || !model.CheckOffline()) __builtin_trap();
  const std::string statistics = model.GetStatisticsText();
  const ValidatorListModel::Counts counts = model.GetCounts();
  const std::pair<ValidatorView, size_t> viewCounts[] = {
      {ValidatorView::BadNumbers, counts.bad},
      {ValidatorView::Duplicates, counts.duplicates},
      {ValidatorView::NeedValidate, counts.needValidation}};
  for (const auto& [view, count] : viewCounts) {
    model.ShowView(view);
    if (model.GetViewRows().size() != count) __builtin_trap();
  }
  if (!model.CheckOffline() || model.GetStatisticsText() != statistics) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string list = Folder() + "/list.csv";
  WriteFile(list, bytes);
  Exercise(list);
  CompareWithBytes(list, bytes);
  CheckOffline(list);

  if (size > 0 && (data[0] & 1) != 0) {
    const std::string_view configuration = bytes.substr(0, size / 2);
    const std::string_view lines = bytes.substr(size / 2);
    WriteFile(Folder() + "/job.jcf", configuration);
    WriteFile(Folder() + "/job.txt", lines);
    WriteFile(Folder() + "/job.job", lines);
    Exercise(Folder() + "/job.job");
  }
  return 0;
}
