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
//
// The list file may change on disk while the list is shown. The model keeps
// the text it read at loading, from which the records came: the rows, their
// cells and the lines copied from them stay those of that text whatever the
// file holds now. Each view change reads the file again to tell whether it
// still holds that text (ViewMatchesFile); a view of a list whose file no
// longer does is not written (WriteViewText): its lines would not be the
// file's.
//
// A view shows the records its selector picks in an order (see
// ValidatorViewOrder): only the rows with a cell that contains the filter
// text, sorted by a column or in the list's order. The rows are kept as
// record indexes, which the filter leaves out and the sort puts in order;
// the order stays when the view changes. Saving and copying write the rows
// as shown.
//
// Long work can run on another thread while the owner goes on reading the
// model (answering the grid): a list is loaded into a model of its own there
// and taken over with Swap, and a view is prepared there with PrepareView
// or PrepareOrder, which change nothing, and made current with TakeView.
// Both hand back what they replaced, to be released wherever suits.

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
#include "ValidatorListRecords.h"
#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRecordReader.h"
#include "ValidatorSelectors.h"
#include "ValidatorViewOrder.h"
#include "ValidatorViews.h"

class ValidatorListModel {
 public:
  // Columns of every list: Result, Country, Phone Number.
  static constexpr int kColumnCount = 3;
  // Columns an offline check adds: Line Type, International Format and
  // Location.
  static constexpr int kOfflineColumnCount = 3;
  // What a column shows (see GetNumberCols); None for an index outside them.
  enum class ColumnKind {
    Result,
    Country,
    PhoneNumber,
    ListField,
    LineType,
    InternationalFormat,
    Location,
    None,
  };
  // A field of the list's lines that has a column of its own: its position
  // in the line, from 0, and the header's name for it, empty when the list
  // has no header line or the header leaves it unnamed.
  struct ListField {
    size_t position = 0;
    std::string name;
  };
  // The most fields of a line that get columns: a line of thousands of
  // separators is no table to read.
  static constexpr size_t kMostListFields = 200;

  // The progress of reading a list file: the bytes read so far and the
  // file's size, 0 when unknown (a pipe). Called on the thread that does the
  // work, as the file is read and, with all of it read, now and then while
  // the list is checked; answering false cancels the work.
  using Progress = std::function<bool(uint64_t bytesRead, uint64_t byteCount)>;
  enum class LoadResult { Loaded, Failed, Cancelled };
  // The figures of the loaded list at a glance.
  struct Counts {
    uint64_t lines = 0;  // of the list file, with its header line
    size_t bad = 0;
    size_t duplicates = 0;
    size_t needValidation = 0;
  };
  // A view prepared apart from the model (PrepareView), to be made current
  // (TakeView).
  class PreparedView;

  // The most records a list may have: the grid counts its rows, and this
  // model its rows and cells, in 32-bit signed integers.
  static constexpr size_t kMostRecords = INT32_MAX;

  // A model of lists of at most mostRecords records (at most kMostRecords).
  // Loads the country table on first construction.
  explicit ValidatorListModel(size_t mostRecords = kMostRecords);

  // Loads and checks the list file at path (UTF-8) and shows all records.
  // False, with the path and the system's reason in error, when the file
  // cannot be read (missing, a folder, no permission); an empty file is an
  // empty list. Raises FWESizeExceeded for more data lines than the model's
  // most records. Either way the model stays as it was.
  bool Load(const std::string& path, FWNotification& error);
  // Load, reporting to progress, showing the view from the text just read.
  // Cancelled when progress answered false, Failed with error when the file
  // cannot be read; only Loaded changes the model.
  LoadResult Load(const std::string& path, FWNotification& error, const Progress& progress,
                  ValidatorView view = ValidatorView::All);
  // Load for the statistics, the counts and the job configuration alone: a
  // list that can be read in pieces (an 8-bit text in a regular file) is
  // read so, without its records, and the memory held grows with its
  // distinct entries, not with its lines; any other is loaded. Answers as
  // Load. A list read in pieces shows no rows. checkOffline: the figures
  // are those after CheckOffline, the numbers checked piece by piece.
  bool LoadStatistics(const std::string& path, FWNotification& error, bool checkOffline = false);
  // Whether LoadStatistics read the list in pieces: the model holds none
  // of its records, and a view of it is written by WriteViewInPieces.
  bool IsReadInPieces() const { return readInPieces; }
  // The text WriteViewText writes for view once the list is loaded whole
  // and the view shown, written piece by piece as the list file is read
  // again in pieces, without its records being held. False when the file
  // can no longer be read so, since it changed after LoadStatistics read
  // it, maybe after part of the text was written; or when write answered
  // false.
  bool WriteViewInPieces(ValidatorView view,
                         const std::function<bool(std::string_view piece)>& write) const;
  // WriteViewInPieces for the list file at path, without LoadStatistics
  // before it: the list is read once, as its view is written. False when
  // it is a job list or cannot be read in pieces, maybe after part of the
  // text was written, and must be loaded; or when write answered false.
  // Raises as LoadStatistics does.
  bool WriteFileViewInPieces(const std::string& path, ValidatorView view,
                             const std::function<bool(std::string_view piece)>& write) const;
  // Loads a list already read whole, such as standard input or a pipe, which
  // cannot be read again: every view is built from these bytes. name stands
  // for the path; such a list is never a job list, since a job list's view
  // comes from the files beside it. Raises as Load does.
  void LoadBytes(const std::string& name, std::string bytes);
  // Whether a list is loaded.
  bool HasList() const { return !filePath.empty(); }
  // Exchanges the lists of the two models, with their views and orders;
  // each keeps its shown Results (SetShownTexts).
  void Swap(ValidatorListModel& other) noexcept;

  // Makes the records the selector picks the current view, and reads the
  // list file as it is on disk now to tell whether it still is the list
  // loaded (ViewMatchesFile).
  void ApplySelector(const ValidatorPhoneNumberSelector& selector);
  // ApplySelector with the view's selector.
  void ShowView(ValidatorView view);
  // ApplySelector in order (see GetViewOrder).
  void ApplySelector(const ValidatorPhoneNumberSelector& selector, const ValidatorViewOrder& order);
  // ApplySelector in two steps. PrepareView picks the records and reads the
  // list file as it is on disk now into prepared, reporting to progress; it
  // changes nothing, so it may run on another thread while the model is only
  // read. False when progress cancelled it. TakeView makes the prepared view
  // current; prepared then holds the view shown before.
  bool PrepareView(const ValidatorPhoneNumberSelector& selector, PreparedView& prepared,
                   const Progress& progress) const;
  void TakeView(PreparedView& prepared) noexcept;
  // PrepareView for a new order of the view the selector picks, without
  // reading the list file (the order changes no line): the records it
  // picks, filtered and sorted by order.
  bool PrepareOrder(const ValidatorPhoneNumberSelector& selector, const ValidatorViewOrder& order,
                    PreparedView& prepared, const Progress& progress) const;
  // The order of the current view, which views prepared later keep.
  const ValidatorViewOrder& GetViewOrder() const { return viewOrder; }
  // The rows the current view's selector picked, before the filter.
  size_t GetUnfilteredRowCount() const { return unfilteredRows; }
  // Find: the first row of the current view with a cell that contains text
  // (as the filter matches), looking from row `from` on, or back from it
  // when not forward, and on from the other end of the view; row is -1 when
  // no row has it. False when progress cancelled the search.
  bool FindRow(std::string_view text, int32_t from, bool forward, int32_t& row,
               const Progress& progress = {}) const;
  // The texts the window shows for the model's Results and the offline
  // check's line types (such as their translations): the filter, Find and
  // the sort see a Result or a line type so. One without is seen as it is.
  void SetShownTexts(std::vector<std::pair<std::string, std::string>> shown);
  // The same look at the file for the current view, before it is saved:
  // ReadFileMatches reads the list file as it is on disk now and sets
  // matches to whether the current view still matches it, changing nothing
  // (another thread may run it); false when progress cancelled it.
  // TakeFileMatches makes that answer the view's.
  bool ReadFileMatches(bool& matches, const Progress& progress) const;
  void TakeFileMatches(bool matches) noexcept { viewMatchesFile = matches; }

  // The offline check of the numbers (see ValidatorOfflineCheck.h), in two
  // steps so that the long one can run on a worker thread:
  // CheckNumbersOffline checks the number of every entry (see
  // ValidatorListRecords) on the machine's cores and answers the results in
  // the order of the entries, with the entries whose first record repeats an
  // earlier record's number in another spelling, changing nothing; nothing
  // when progress cancelled. The model must not change meanwhile.
  std::optional<ValidatorOfflineCheckedList> CheckNumbersOffline(
      const ValidatorOfflineCheck::Progress& progress = {}) const;
  // Takes the results for the records: an UNKNOWN record whose number is not
  // valid becomes INVALID, one whose number an earlier record has in another
  // spelling becomes DUPLICATE ("Same Number" in the statistics), saved views
  // carry the result texts of the valid ones, and the statistics count the
  // checked records. The rows of the current view stay as they are until a
  // view is applied again.
  void TakeOfflineResults(ValidatorOfflineCheckedList checked);
  // Both steps, for a caller that waits; false when cancelled.
  bool CheckOffline(const ValidatorOfflineCheck::Progress& progress = {});
  // Whether the offline check's results were taken.
  bool IsCheckedOffline() const { return !records.OfflineResults().empty(); }

  // The indexes of the records the selector picks, ascending.
  std::vector<uint32_t> CountMatches(const ValidatorPhoneNumberSelector& selector) const;

  const std::string& GetStatisticsText() const { return statisticsText; }
  const Counts& GetCounts() const { return counts; }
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
  // It only reads the model, and may run on another thread while the model
  // is only read.
  bool WriteViewText(const std::function<bool(std::string_view piece)>& write) const;
  // The part of that text for some rows of the current view (0-based,
  // ascending): the header line when the list has one, then the lines of
  // these rows, as saving the view writes them, from the text read at
  // loading: the lines the rows came from, even when the file has changed
  // since (a job list's lines are read again from the files beside it).
  // False, writing nothing, when no list is loaded or a job list's files no
  // longer match its records.
  bool WriteRowsText(const std::vector<uint32_t>& rows,
                     const std::function<bool(std::string_view piece)>& write) const;
  // Some rows of the current view (0-based, in any order) as a table that a
  // spreadsheet pastes into cells, in the order given: the fields of their
  // lines and their six result columns, tab-separated, with the header line
  // first when the list has one (see ValidatorListLayout::WriteTableTextFrom).
  // The lines come from where WriteRowsText takes them; false, writing
  // nothing, where it writes nothing.
  bool WriteRowsTable(const std::vector<uint32_t>& rows,
                      const std::function<bool(std::string_view piece)>& write) const;
  // Whether the list file, when it was last read (at the view change or by
  // ReadFileMatches), was still the list loaded: the same text in the same
  // encoding with the same line breaks (for a job list: the files beside it
  // gave the view text held). False when it was changed, cut short or
  // deleted, or a job list lost its configuration: the view text is then
  // empty and must not be saved. The rows show the records all the same.
  bool ViewMatchesFile() const { return viewMatchesFile; }
  // The lines that saving the current view writes: one per row, and the
  // header line when the list has one.
  uint64_t ViewLineCount() const { return viewRows.size() + (viewHeader ? 1 : 0); }
  const std::string& GetFilePath() const { return filePath; }
  size_t GetRecordCount() const { return records.size(); }
  // The record at index: its texts as read again from its line (its key is
  // not kept) and its status. An empty record for an index past the
  // records.
  ValidatorPhoneNumber Record(size_t index) const;
  int32_t RecordStatus(size_t index) const { return records.Status(index); }
  // The offline check's result of the record's entry; NotChecked before it.
  ValidatorOfflineResult RecordOfflineResult(size_t index) const {
    return records.OfflineResult(index);
  }
  // The line the record at index came from, as the list was read: decoded,
  // with its quotes, without its line break; found at once. Empty for an
  // index past the records. A job list's lines are those of the job file
  // itself; its saved views come from the files beside it.
  std::string_view RecordLine(size_t index) const;
  // Indexes into the records of the rows of the current view.
  const std::vector<uint32_t>& GetViewRows() const { return viewRows; }

  // The grid's questions. Rows count from 0 within the current view; columns
  // are Result, Country and Phone Number; then one for each field of the
  // list's lines but the phone number's, in the line's order, showing the
  // field as written (unquoted); after an offline check Line Type,
  // International Format and Location, which are empty for a number the
  // check did not find valid. A list without separator has no field columns:
  // its line is the number. Out-of-range rows and columns answer the empty
  // text.
  int32_t GetNumberRows() const { return static_cast<int32_t>(viewRows.size()); }
  static_assert(kMostRecords <= INT32_MAX);
  int32_t GetNumberCols() const {
    return static_cast<int32_t>(kColumnCount + listFields.size() +
                                (IsCheckedOffline() ? kOfflineColumnCount : 0));
  }
  ColumnKind KindOfColumn(int32_t column) const;
  // The fields of the list that have columns, in the order of the columns.
  const std::vector<ListField>& GetListFields() const { return listFields; }
  // The list field a column shows; null for any other column.
  const ListField* ListFieldOf(int32_t column) const;
  std::string GetValue(int32_t row, int32_t column) const;
  // GetValue of a record (an index into the records), in any view; for any
  // thread while the model is only read.
  std::string RecordValue(size_t record, int32_t column) const;
  bool IsEmptyCell(int32_t row, int32_t column) const { return GetValue(row, column).empty(); }
  // The 1-based position of the row's record in the whole list.
  std::string GetRowLabelValue(int32_t row) const;
  // "Result", "Country", "Phone Number", the list fields' names ("Column 2"
  // for the second field of a line when the header does not name it),
  // after an offline check "Line Type", "International Format", "Location";
  // "<unknown>" for any other column.
  std::string GetColLabelValue(int32_t column) const;

  // Lines of the list file count from 1, the header line included, as the
  // statistics' LineCount counts them: a line break inside double quotes
  // does not end a line. The line of the row's record; 0 for no row.
  uint64_t LineOfRow(int32_t row) const;
  // The record read from a line; nothing for the header line and for a
  // line the list does not have.
  std::optional<size_t> RecordOfLine(uint64_t line) const;
  // The row of the current view that shows the record; nothing when the
  // view does not show it.
  std::optional<int32_t> RowOfRecord(size_t record) const;

  // The text a record shows in the Result column.
  static std::string ResultText(int32_t status);

 private:
  // The offline check's texts of the record last asked for, as one thread
  // asks for the cells of a record one after the other.
  using OfflineTextsCache = std::optional<std::pair<size_t, ValidatorOfflineTexts>>;
  // The unquoted fields of the record last asked for, likewise.
  using FieldsCache = std::optional<std::pair<size_t, std::vector<std::string>>>;
  // The record last asked for, read again from its line, likewise.
  using RecordCache = std::optional<std::pair<size_t, ValidatorPhoneNumber>>;
  struct CellCache {
    OfflineTextsCache offlineTexts;
    FieldsCache fields;
    RecordCache record;
    // Reads the records' lines; made when first needed.
    std::optional<ValidatorRecordReader> reader;
  };
  // Whether the Result a status shows contains the match's text, as found
  // for the statuses looked at so far.
  using ResultMatches = std::vector<std::pair<int32_t, bool>>;

  // A list as Load read it, with its layout.
  struct LoadedList {
    ValidatorListLayout layout;
    ValidatorListText list;
  };

  // Load and LoadBytes: bytes are the whole list named path, showing view;
  // readOnce for bytes that take the place of the file.
  void LoadList(const std::string& path, bool readOnce, std::string bytes, ValidatorView view);
  // PrepareView of the view in order.
  bool PrepareViewIn(const ValidatorPhoneNumberSelector& selector, const ValidatorViewOrder& order,
                     PreparedView& prepared, const Progress& progress) const;
  // LoadList into a model of its own, which this one then swaps lists with.
  void LoadApart(const std::string& path, bool readOnce, std::string bytes, ValidatorView view);
  // The list's view text comes from the files beside it.
  bool IsJobList() const;
  // Whether the list file on disk still is the list loaded: reads it,
  // reporting to progress (raising ValidatorParallel::Stopped when that
  // cancels). Not for a job list.
  bool FileIsLoadedList(const Progress& progress) const;
  // A job list's view text for rows from the files beside it, with whether
  // those still match the records and whether the text has a header line.
  struct JobView {
    std::string text;
    bool matchesFile = false;
    bool header = false;
  };
  JobView BuildJobView(const std::vector<uint32_t>& rows) const;
  // The counts of the records by the three selectors, in one pass.
  void CountRecords();
  // The counts of these records, but for the lines.
  static Counts CountsOf(const std::vector<ValidatorPhoneNumber>& records);
  // Counts a record of this status: bad, DUPLICATE or needing validation,
  // as the views' selectors pick it.
  static void CountStatus(int32_t status, Counts& counts);
  // Record, kept in cache.
  const ValidatorPhoneNumber& RecordOf(size_t index, CellCache& cache) const;
  // The record's number, country code and locale as RecordOf holds them,
  // without making the record unless a text is too long for it; until the
  // cache's next use.
  ValidatorRecordReader::Texts RecordTexts(size_t index, CellCache& cache) const;
  // The statistics from the job configuration text of the loaded list and
  // the counts.
  void BuildStatistics();
  // The records are counted and picked in chunks of kRecordsPerChunk on all
  // cores; ForEachInChunk calls visit(index) for each record of a chunk.
  static constexpr size_t kRecordsPerChunk = size_t{1} << 16;
  size_t ChunkCount() const;
  template <typename Visit>
  void ForEachInChunk(size_t chunk, Visit visit) const;
  // The records of rows of the current view, in their order; rows past the
  // view are left out.
  std::vector<uint32_t> RecordsOfRows(const std::vector<uint32_t>& rows) const;
  // The record of a row of the current view, or nothing.
  std::optional<size_t> RecordAt(int32_t row) const;
  // The offline check's texts of the record at index, which it found valid,
  // kept in cache.
  const ValidatorOfflineTexts& OfflineTextsOf(size_t index, CellCache& cache) const;
  // RecordValue with the record's texts kept in cache.
  std::string CellText(size_t record, int32_t column, CellCache& cache) const;
  // A Result or a line type as shown (SetShownTexts).
  std::string ShownText(std::string text) const;
  std::string ShownResult(int32_t status) const { return ShownText(ResultText(status)); }
  // CellText with the Result and the line type as shown.
  std::string ShownCellText(size_t record, int32_t column, CellCache& cache) const;
  // The unquoted field at position of the record's line, kept in cache;
  // empty when the line has no such field.
  const std::string& FieldOf(size_t record, size_t position, FieldsCache& cache) const;

  // The records the selector picks in order, into rows, with the count
  // before the filter; raises ValidatorParallel::Stopped when a StopWhen
  // stops it.
  void OrderRows(const ValidatorPhoneNumberSelector& selector, const ValidatorViewOrder& order,
                 std::vector<uint32_t>& rows, size_t& unfiltered) const;
  // Keeps the rows whose record has a cell that contains the match's text,
  // in their order.
  void FilterRows(std::vector<uint32_t>& rows, const ValidatorTextMatch& match) const;
  // Puts the rows in the order of their records' cells in column, equal
  // ones in the order of the list.
  void SortRows(std::vector<uint32_t>& rows, int32_t column, bool descending) const;
  // Whether a cell of the record contains the match's text. codesMayMatch:
  // CountryCodesMayMatch(match).
  bool RecordContains(size_t record, const ValidatorTextMatch& match, bool codesMayMatch,
                      ResultMatches& results, CellCache& cache) const;
  // Whether the match's text may be in a record's country code when it is
  // not in the record's line: in a code the country table gives, or in the
  // list's own default. A record's number and any other country code are
  // pieces of its line.
  bool CountryCodesMayMatch(const ValidatorTextMatch& match) const;

  size_t mostRecords;
  ValidatorListRecords records;
  // The records the offline check made duplicates of an earlier spelling.
  size_t sameNumberCount = 0;
  // The records the offline check looked at: all, once it ran.
  size_t checkedCount = 0;
  std::string jobConfiguration;
  std::string statisticsText;
  std::vector<uint32_t> viewRows;
  std::string filePath;
  // The view text: for a job list as built at the view change, for other
  // lists once asked for whole.
  mutable std::string viewText;
  // The list was given as bytes (LoadBytes): it has no file to read again,
  // and cannot change.
  bool readOnce = false;
  // LoadStatistics read the list in pieces and kept no records.
  bool readInPieces = false;
  bool viewMatchesFile = true;
  // Whether the list had a header line when it was loaded, for the line count
  // a view change expects.
  bool listHeader = false;
  Counts counts;
  // Whether saving the view writes a header line.
  bool viewHeader = false;
  // The list as Load read it, from which the records came and, but for a
  // job list, the view text is built whenever it is written. Kept while the
  // list is shown, whatever the file holds later.
  std::unique_ptr<LoadedList> loadedList;
  std::vector<ListField> listFields;
  // The texts of the record last asked for: the grid asks for the columns
  // of a row one after the other. Reset when results come in.
  mutable CellCache cellCache;
  ValidatorViewOrder viewOrder;
  size_t unfilteredRows = 0;
  std::vector<std::pair<std::string, std::string>> shownTexts;
};

class ValidatorListModel::PreparedView {
 private:
  friend class ValidatorListModel;

  std::vector<uint32_t> rows;
  ValidatorViewOrder order;
  size_t unfilteredRows = 0;
  std::string text;  // a job list's view text
  bool matchesFile = true;
  bool header = false;
};
