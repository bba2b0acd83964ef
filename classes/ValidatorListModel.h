#pragma once
// ValidatorListModel: the loaded phone list behind the grid. Owns the records,
// loads a list (analysis, reading and duplicate test, statistics), filters the
// records into the current view with a selector, keeps the text of that view
// for saving, and answers the grid's questions about rows, cells and labels.
// The grid table of the GUI sits on top of it; the command-line tool uses it
// alone.
//
// Not thread-safe: one thread (the GUI thread) owns a model. Loading is all
// or nothing: a list that cannot be read or counted leaves the model as it
// was. An unsuitable list (binary, no phone column) loads as it reads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FWNotification.h"
#include "ValidatorListLayout.h"
#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorSelectors.h"
#include "ValidatorViews.h"

class ValidatorListModel {
 public:
  // Columns of every list: Result, Country, Phone Number.
  static constexpr int kColumnCount = 3;
  // Columns after an offline check: these and Line Type, International
  // Format and Location.
  static constexpr int kCheckedColumnCount = 6;

  // Loads the country table on first construction.
  ValidatorListModel();

  // Loads and checks the list file at path (UTF-8) and shows all records.
  // False, with the path and the system's reason in error, when the file
  // cannot be read (missing, a folder, no permission); an empty file is an
  // empty list. Raises FWESizeExceeded for more lines than a record index
  // counts. Either way the model stays as it was.
  bool Load(const std::string& path, FWNotification& error);
  // Loads a list already read whole, such as standard input or a pipe, which
  // cannot be read again: every view is built from these bytes. name stands
  // for the path; such a list is never a job list, since a job list's view
  // comes from the files beside it. Raises as Load does.
  void LoadBytes(const std::string& name, std::string bytes);
  // Whether a list is loaded.
  bool HasList() const { return !filePath.empty(); }

  // Makes the records the selector picks the current view, and rebuilds the
  // view text from the list file as it is on disk now.
  void ApplySelector(const ValidatorPhoneNumberSelector& selector);
  // ApplySelector with the view's selector.
  void ShowView(ValidatorView view);

  // The offline check of the numbers (see ValidatorOfflineCheck.h), in two
  // steps so that the long one can run on a worker thread:
  // CheckNumbersOffline checks every record's number on the machine's cores
  // and answers the results in record order, changing nothing; nothing when
  // progress cancelled. The model must not change meanwhile.
  std::optional<std::vector<ValidatorOfflineResult>> CheckNumbersOffline(
      const ValidatorOfflineCheck::Progress& progress = {}) const;
  // Takes the results for the records: an UNKNOWN record whose number is not
  // valid becomes INVALID, saved views carry the result texts of the valid
  // ones, and the statistics count the checked records. The rows of the
  // current view stay as they are until a view is applied again.
  void TakeOfflineResults(std::vector<ValidatorOfflineResult> results);
  // Both steps, for a caller that waits; false when cancelled.
  bool CheckOffline(const ValidatorOfflineCheck::Progress& progress = {});
  // The results of the offline check in record order; empty before it.
  const std::vector<ValidatorOfflineResult>& GetOfflineResults() const { return offlineResults; }

  // The indexes of the records the selector picks, ascending.
  std::vector<uint32_t> CountMatches(const ValidatorPhoneNumberSelector& selector) const;

  const std::string& GetStatisticsText() const { return statisticsText; }
  // The loaded list's layout as job configuration text ("#S1#" format).
  const std::string& GetJobConfiguration() const { return jobConfiguration; }
  // The text of the current view for saving; empty when the list file no
  // longer matches the records.
  const std::string& GetViewText() const;
  // The same text written piece by piece to write, in order. A big view is
  // built on all cores while its first pieces are written, and is never
  // whole in memory; write answering false stops the writing. Nothing is
  // written, and the answer is false, when no list is loaded or the list
  // file no longer matches the records: such a view is no list to save.
  bool WriteViewText(const std::function<bool(std::string_view piece)>& write) const;
  // The part of that text for some rows of the current view (0-based,
  // ascending): the header line when the list has one, then the lines of
  // these rows, exactly as saving the view writes them (a job list's lines
  // are read again from the files beside it). False, writing nothing, when
  // WriteViewText would write nothing.
  bool WriteRowsText(const std::vector<uint32_t>& rows,
                     const std::function<bool(std::string_view piece)>& write) const;
  // Whether the view text comes from the list file as the records know it.
  // False when the file on disk no longer had the lines the records came
  // from (or a job list lost its configuration) at the moment the view was
  // chosen: the view text is then empty and must not be saved. A view change
  // counts the lines; this works out the layout of the text read then, when
  // that is not done yet, and is false too when its data lines do not match
  // the records.
  bool ViewMatchesFile() const;
  const std::string& GetFilePath() const { return filePath; }
  const std::vector<ValidatorPhoneNumber>& GetRecords() const { return records; }
  // Indexes into the records of the rows of the current view.
  const std::vector<uint32_t>& GetViewRows() const { return viewRows; }

  // The grid's questions. Rows count from 0 within the current view; columns
  // are Result, Country and Phone Number, and after an offline check Line
  // Type, International Format and Location, which are empty for a number
  // the check did not find valid. Out-of-range rows and columns answer the
  // empty text.
  int32_t GetNumberRows() const { return static_cast<int32_t>(viewRows.size()); }
  int32_t GetNumberCols() const {
    return offlineResults.empty() ? kColumnCount : kCheckedColumnCount;
  }
  std::string GetValue(int32_t row, int32_t column) const;
  bool IsEmptyCell(int32_t row, int32_t column) const { return GetValue(row, column).empty(); }
  // The 1-based position of the row's record in the whole list.
  std::string GetRowLabelValue(int32_t row) const;
  // "Result", "Country", "Phone Number", after an offline check "Line Type",
  // "International Format", "Location"; "<unknown>" for any other column.
  std::string GetColLabelValue(int32_t column) const;

  // The text a record shows in the Result column.
  static std::string ResultText(int32_t status);

 private:
  // A list as Load read it, with its layout.
  struct LoadedList {
    ValidatorListLayout layout;
    ValidatorListText list;
    bool analysed = false;  // the layout is worked out, not only the lines counted
  };

  // Load and LoadBytes: bytes are the whole list named path; held, when
  // given, the bytes that take the place of the file.
  void LoadList(const std::string& path, std::optional<std::string> held, std::string bytes);
  // The list's view text comes from the files beside it.
  bool IsJobList() const;
  // The statistics from the job configuration text of the loaded list and
  // the records.
  void BuildStatistics();
  // Works out the layout of the list read at the last view change, when not
  // done yet, and checks that its data lines match the records.
  void AnalyzeViewList() const;
  // The records are counted and picked in chunks of kRecordsPerChunk on all
  // cores; ForEachInChunk calls visit(index) for each record of a chunk.
  static constexpr size_t kRecordsPerChunk = size_t{1} << 16;
  size_t ChunkCount() const;
  template <typename Visit>
  void ForEachInChunk(size_t chunk, Visit visit) const;
  // The record of a row of the current view, or null.
  const ValidatorPhoneNumber* RecordAt(int32_t row) const;
  // The offline check's texts of the record at index, which it found valid.
  const ValidatorOfflineTexts& OfflineTextsOf(size_t index) const;

  std::vector<ValidatorPhoneNumber> records;
  std::vector<ValidatorOfflineResult> offlineResults;
  std::string jobConfiguration;
  std::string statisticsText;
  std::vector<uint32_t> viewRows;
  std::string filePath;
  // The view text: for a job list as built at the view change, for other
  // lists once asked for whole.
  mutable std::string viewText;
  // The bytes given to LoadBytes, which take the place of the file.
  std::optional<std::string> heldBytes;
  mutable bool viewMatchesFile = true;
  // Whether the list had a header line when it was loaded, for the line count
  // a view change expects.
  bool listHeader = false;
  // The list as read by Load or the last view change, from which the view
  // text is built whenever it is written: the text saved is that of the file
  // as it was when the view was chosen. Null for a job list.
  mutable std::unique_ptr<LoadedList> loadedList;
  // The offline texts of the record last asked for: the grid asks for the
  // three columns of a row one after the other. Reset when results come in.
  mutable std::optional<std::pair<size_t, ValidatorOfflineTexts>> offlineTextsCache;
};
