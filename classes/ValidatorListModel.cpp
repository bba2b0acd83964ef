/*
 * Holds a loaded phone-number list as a table model: per-record statuses, the list's text and
 * layout, counts, a statistics text, and a view that selects and orders records as rows. A load
 * builds a fresh model apart and swaps it in only when it is complete, so a failed or cancelled
 * load leaves the shown list as it was. A new view is prepared to one side (PrepareView,
 * PrepareOrder) and then taken with TakeView. Its text is either built at once from the files
 * beside a job list or built later from the list text. The offline check runs in two steps:
 * CheckNumbersOffline, then TakeOfflineResults, which fixes statuses, counts and statistics. Cells
 * are read through a CellCache that keeps the last record parsed.
 */
#include "ValidatorListModel.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "FWStringUtils.h"
#include "ValidatorCountries.h"
#include "ValidatorParallel.h"
#include "ValidatorSameNumbers.h"
#include "ValidatorText.h"

namespace {

// The stop test of list work that has read `read` bytes, for
// ValidatorParallel::StopWhen: progress answering false. None without
// progress.
std::function<bool()> StopTest(const ValidatorListModel::Progress& progress, uint64_t read) {
  // Without a progress callback there is no stop test. The lambda keeps a reference to progress,
  // so progress must outlive the StopWhen that holds it.
  if (!progress) return {};
  // Progress is reported as `read` of `read`, for example 5000 of 5000 bytes. A false answer makes
  // the stop test true.
  return [&progress, read] { return !progress(read, read); };
}

// Indexed by column number for the fixed columns. KindOfColumn casts columns below kColumnCount
// straight to ColumnKind.
const char* const kColumnLabels[] = {"Result", "Country", "Phone Number"};
// Indexed by a kind's distance from ColumnKind::LineType, in the order LineType,
// InternationalFormat, Location.
const char* const kOfflineColumnLabels[] = {"Line Type", "International Format", "Location"};

// The fields of the list's lines that get columns: all but the phone
// number's, as the first line splits. A list without separator has one
// field, the number.
std::vector<ValidatorListModel::ListField> ListFieldsOf(const ValidatorListLayout& layout,
                                                        const ValidatorListText& list) {
  std::vector<ValidatorListModel::ListField> listFields;
  // A list with no separator or no lines gets no list-field columns.
  if (layout.separator == 0 || list.LineCount() == 0) return listFields;
  std::vector<std::string_view> fields;
  // Only the first line is split, so the columns follow its field count even when later lines have
  // more or fewer fields.
  ValidatorText::SplitFields(list.Line(0), layout.separator, fields);
  std::string unquoted;
  for (size_t position = 0; position < fields.size(); ++position) {
    // With the phone column at position 1 and a cap of 3, positions 0, 2 and 3 are kept before the
    // loop stops.
    if (listFields.size() == ValidatorListModel::kMostListFields) break;
    if (static_cast<int64_t>(position) == layout.phoneColumn) continue;
    // Without a header the name stays empty, and GetColLabelValue shows "Column N" instead. With a
    // header, the first line's field, unquoted, becomes the name.
    listFields.push_back({position, layout.header ? std::string(ValidatorText::UnquoteField(
                                                        fields[position], unquoted))
                                                  : std::string()});
  }
  return listFields;
}

// The results of the records of a model, for the text of its views.
class ModelResults final : public ValidatorResultSource {
 public:
  // Only a reference is held, so an instance must not outlive the model. The temporaries passed to
  // ViewText and WriteViewTextFrom below meet this.
  explicit ModelResults(const ValidatorListModel& model) : model(model) {}
  size_t RecordCount() const override { return model.GetRecordCount(); }
  int32_t Status(size_t record) const override { return model.RecordStatus(record); }
  ValidatorOfflineResult OfflineResult(size_t record) const override {
    return model.RecordOfflineResult(record);
  }
  ValidatorOfflineTexts OfflineTexts(size_t record,
                                     const ValidatorOfflineResult& result) const override {
    // Record parses the line into a fresh copy on each call, because it uses its own cache rather
    // than the model's.
    const ValidatorPhoneNumber texts = model.Record(record);
    return ValidatorOfflineCheck::Texts(texts.Number(), texts.CountryCode(), result);
  }

 private:
  const ValidatorListModel& model;
};

}  // namespace

// A cap larger than kMostRecords is lowered to kMostRecords.
ValidatorListModel::ValidatorListModel(size_t mostRecords)
    : mostRecords(std::min(mostRecords, kMostRecords)) {
  LoadCountryTable();
}

bool ValidatorListModel::Load(const std::string& path, FWNotification& error) {
  // Reports only whether the list was loaded; Failed and Cancelled both give false.
  return Load(path, error, {}) == LoadResult::Loaded;
}

ValidatorListModel::LoadResult ValidatorListModel::Load(const std::string& path,
                                                        FWNotification& error,
                                                        const Progress& progress,
                                                        ValidatorView view) {
  try {
    std::string bytes;
    // A read failure fills error and returns before anything replaces the shown list.
    if (!ValidatorListLayout::ReadListFile(error, path, bytes, progress)) {
      return LoadResult::Failed;
    }
    // The stop test stays in force while the list is parsed. A false progress answer arrives as
    // ValidatorParallel::Stopped, caught below. Since the swap comes last in LoadApart, the shown
    // list is untouched.
    const ValidatorParallel::StopWhen stop(StopTest(progress, bytes.size()));
    LoadApart(path, false, std::move(bytes), view);
  } catch (const ValidatorParallel::Stopped&) {
    return LoadResult::Cancelled;
  }
  return LoadResult::Loaded;
}

void ValidatorListModel::LoadBytes(const std::string& name, std::string bytes) {
  // Bytes given in memory are marked readOnce. FileIsLoadedList then takes them as unchanged, and
  // IsJobList is false for them.
  LoadApart(name, true, std::move(bytes), ValidatorView::All);
}

void ValidatorListModel::LoadApart(const std::string& path, bool readOnce, std::string bytes,
                                   ValidatorView view) {
  // Built apart, the list takes the place of the one shown only when it is
  // complete; the one it replaces goes with the other model.
  ValidatorListModel loaded(mostRecords);
  // Only mostRecords carries over from this model; everything else in `loaded` starts empty.
  loaded.LoadList(path, readOnce, std::move(bytes), view);
  // Reached only if LoadList did not throw, so a stopped load never reaches the swap.
  Swap(loaded);
}

void ValidatorListModel::Swap(ValidatorListModel& other) noexcept {
  // std::swap exchanges whole models, shownTexts included. Swapping shownTexts again returns each
  // one to the object it started in.
  std::swap(*this, other);
  std::swap(shownTexts, other.shownTexts);
}

bool ValidatorListModel::IsJobList() const {
  // Bytes given whole never count as a job list, whatever name they were given.
  return !readOnce && ValidatorListLayout::IsJobPath(filePath);
}

void ValidatorListModel::LoadList(const std::string& path, bool bytesReadOnce, std::string bytes,
                                  ValidatorView view) {
  // This model is fresh (LoadApart).
  auto loaded = std::make_unique<LoadedList>();
  loaded->list = loaded->layout.AnalyzeBytes(std::move(bytes));
  // The cap is set on the layout before ReadListRecords reads the records.
  loaded->layout.mostRecords = mostRecords;
  records = loaded->layout.ReadListRecords(loaded->list);

  filePath = path;
  readOnce = bytesReadOnce;
  listHeader = loaded->layout.header;
  counts.lines = static_cast<uint64_t>(loaded->layout.lineCount);
  jobConfiguration = loaded->layout.JobConfiguration();
  listFields = ListFieldsOf(loaded->layout, loaded->list);
  // Lines are indexed so that RecordLine can find record i at indexed line i, or i+1 after a
  // header.
  loaded->list.IndexLines();
  // The model now owns the list text; RecordLine's string views point into it.
  loadedList = std::move(loaded);
  CountRecords();
  BuildStatistics();

  // The view text of a job file comes from the files beside it; any other
  // list's view is built from the text just read, when it is first needed.
  if (IsJobList()) {
    ShowView(view);
  } else {
    // Rows are ordered now, but viewText stays empty; GetViewText fills it on first use.
    OrderRows(ValidatorViewInfoOf(view).selector, viewOrder, viewRows, unfilteredRows);
    viewHeader = listHeader;
  }
}

// Counts a list file without keeping its records. The file is scanned piece by piece, each piece
// is counted and then dropped, and only counts, header and job configuration are kept. Job files,
// and scans that do not finish, fall back to a full Load.
bool ValidatorListModel::LoadStatistics(const std::string& path, FWNotification& error,
                                        bool checkOffline) {
  const auto loadWhole = [&] {
    if (!Load(path, error)) return false;
    if (checkOffline) CheckOffline();
    return true;
  };
  if (ValidatorListLayout::IsJobPath(path)) return loadWhole();
  ValidatorListModel loaded(mostRecords);
  ValidatorListLayout layout;
  layout.mostRecords = mostRecords;
  // The offline check of each piece, on its thread: a first record of its
  // entry whose number is not valid is INVALID, and, in the piece's visit,
  // one whose number an earlier record has in another spelling DUPLICATE,
  // as TakeOfflineResults makes them.
  struct PieceCheck {
    std::vector<ValidatorOfflineResult> results;
    std::vector<ValidatorNumberKey> numbers;
  };
  // There is one check slot per scan worker, and a worker reuses its slot for every piece it
  // takes.
  std::vector<PieceCheck> checks(layout.ScanWorkers());
  const auto checkPiece = [&checks](size_t worker, const ValidatorListText&, size_t,
                                    ValidatorListLayout::Records& records) {
    PieceCheck& check = checks[worker];
    ValidatorOfflineCheck::CheckPiece(records, check.results, check.numbers, 1);
    for (size_t i = 0; i < records.size(); ++i) {
      // Only records still UNKNOWN become INVALID; any other status a record already has is kept.
      if (records[i].status == ValidatorPhoneNumber::kStatusUnknown &&
          !check.results[i].IsValid()) {
        records[i].status = ValidatorPhoneNumber::kStatusInvalid;
      }
    }
  };
  // The visits share this set and the counts, so repeats across pieces are found here rather than
  // in the per-piece checks.
  ValidatorSeenNumbers seenNumbers;
  Counts& counted = loaded.counts;
  FWNotification unread;  // Load tells why, as it always did
  const ValidatorListLayout::ScanResult scanned = layout.ScanFile(
      unread, path,
      [&](size_t worker, const ValidatorListText&, size_t, ValidatorListLayout::Records& records) {
        if (checkOffline) {
          for (const ValidatorNumberKey& number : checks[worker].numbers) {
            const ValidatorPhoneNumber& record = records[number.record];
            // Seen is called for every number, so each one is recorded. Only a record still
            // UNKNOWN turns DUPLICATE and is counted.
            if (seenNumbers.Seen(number, record.Locale()) && number.unknown) {
              records[number.record].status = ValidatorPhoneNumber::kStatusDuplicate;
              ++loaded.sameNumberCount;
            }
          }
          loaded.checkedCount += records.size();
        }
        // The counts are taken after the status changes above, so the new statuses are counted
        // too.
        const Counts inPiece = CountsOf(records);
        counted.bad += inPiece.bad;
        counted.duplicates += inPiece.duplicates;
        counted.needValidation += inPiece.needValidation;
      },
      checkOffline ? ValidatorListLayout::PieceVisit(checkPiece) : nullptr);
  // Anything short of a full scan, including an unreadable file, goes through the full load, which
  // reports its error to the caller.
  if (scanned != ValidatorListLayout::ScanResult::Scanned) return loadWhole();
  loaded.filePath = path;
  loaded.readInPieces = true;
  loaded.listHeader = loaded.viewHeader = layout.header;
  loaded.counts.lines = static_cast<uint64_t>(layout.lineCount);
  loaded.jobConfiguration = layout.JobConfiguration();
  loaded.BuildStatistics();
  // The swapped-in model holds no records and no list text, only counts and statistics.
  Swap(loaded);
  return true;
}

bool ValidatorListModel::WriteViewInPieces(
    ValidatorView view, const std::function<bool(std::string_view piece)>& write) const {
  return WriteFileViewInPieces(filePath, view, write);
}

// Streams the view of a file without loading it. Each piece's selected rows are turned into text
// on its worker, then handed to `write` in the visit. Job files are not handled and give false.
bool ValidatorListModel::WriteFileViewInPieces(
    const std::string& path, ValidatorView view,
    const std::function<bool(std::string_view piece)>& write) const {
  if (ValidatorListLayout::IsJobPath(path)) return false;
  const ValidatorPhoneNumberSelector& selector = ValidatorViewInfoOf(view).selector;
  ValidatorListLayout layout;
  layout.mostRecords = mostRecords;
  // Each piece's part of the view is built on its thread, as if lines went
  // before it; the first line written has no line break before it.
  struct PieceView {
    std::vector<uint32_t> rows;
    std::string text;
  };
  std::vector<PieceView> pieceViews(layout.ScanWorkers());
  // With no offline results, pieces are written only from what their own records carry.
  const std::vector<ValidatorOfflineResult> unchecked;
  // Set once `write` answers false. Later pieces then build nothing and write nothing.
  std::atomic<bool> stopped{false};
  const auto buildPiece = [&](size_t worker, const ValidatorListText& piece, size_t firstLine,
                              ValidatorListLayout::Records& records) {
    PieceView& pieceView = pieceViews[worker];
    // Cleared before the stop check, so a skipped piece leaves no stale text for the visit to
    // write.
    pieceView.text.clear();
    if (stopped) return;
    pieceView.rows.clear();
    for (size_t i = 0; i < records.size(); ++i) {
      // Rows are record indexes within this piece, not within the whole file.
      if (selector(records[i])) pieceView.rows.push_back(static_cast<uint32_t>(i));
    }
    // Only the first piece starts with the header line.
    ValidatorListLayout pieceLayout = layout;
    pieceLayout.header = firstLine > 0;
    // One thread per piece, since the pieces already run in parallel.
    pieceLayout.threads = 1;
    pieceLayout.WriteViewTextFrom(
        piece, ValidatorRecordResults(records, unchecked), pieceView.rows,
        [&pieceView](std::string_view part) {
          pieceView.text.append(part);
          return true;
        },
        !pieceLayout.header);
  };
  bool written = false;
  FWNotification unread;
  const ValidatorListLayout::ScanResult scanned = layout.ScanFile(
      unread, path,
      [&](size_t worker, const ValidatorListText&, size_t, ValidatorListLayout::Records&) {
        std::string_view text = pieceViews[worker].text;
        if (stopped || text.empty()) return;
        // For a list without a header, the first text written starts with a line break, which is
        // dropped. With CR LF, for example, two bytes are removed.
        if (!written && !layout.header) text.remove_prefix(layout.lineBreak.size());
        written = true;
        stopped = !write(text);
      },
      buildPiece);
  // True only if the whole file was scanned and `write` never refused a piece. An empty view still
  // gives true.
  return scanned == ValidatorListLayout::ScanResult::Scanned && !stopped;
}

void ValidatorListModel::CountRecords() {
  // A record that is not the first of its entry is a DUPLICATE; a first
  // record has its entry's status.
  counts.bad = 0;
  // For example, 10 records in 7 entries give 3 duplicates before entry statuses are counted. An
  // entry whose own status is DUPLICATE adds one more.
  counts.duplicates = records.size() - records.EntryCount();
  counts.needValidation = 0;
  for (uint32_t entry = 0; entry < records.EntryCount(); ++entry) {
    CountStatus(records.EntryStatus(entry), counts);
  }
}

void ValidatorListModel::CountStatus(int32_t status, Counts& counts) {
  // A single status can add to more than one count, depending on IsBadStatus and StatusCategory.
  counts.bad += ValidatorPhoneNumber::IsBadStatus(status) ? 1 : 0;
  counts.duplicates += status == ValidatorPhoneNumber::kStatusDuplicate ? 1 : 0;
  counts.needValidation +=
      ValidatorPhoneNumber::StatusCategory(status) == ValidatorStatusCategory::NeedsValidation ? 1
                                                                                               : 0;
}

ValidatorListModel::Counts ValidatorListModel::CountsOf(
    const std::vector<ValidatorPhoneNumber>& records) {
  // The counts taken in one pass over the records, chunk by chunk on all
  // cores.
  std::vector<Counts> chunkCounts((records.size() + kRecordsPerChunk - 1) / kRecordsPerChunk);
  // Each chunk writes only its own Counts slot, so the workers never share a slot.
  ValidatorParallel::For(chunkCounts.size(), ValidatorParallel::Workers(chunkCounts.size(), 0),
                         [&](size_t chunk, size_t) {
                           Counts& inChunk = chunkCounts[chunk];
                           const size_t end =
                               std::min(records.size(), (chunk + 1) * kRecordsPerChunk);
                           for (size_t i = chunk * kRecordsPerChunk; i < end; ++i) {
                             CountStatus(records[i].status, inChunk);
                           }
                         });
  Counts counted;
  for (const Counts& inChunk : chunkCounts) {
    counted.bad += inChunk.bad;
    counted.duplicates += inChunk.duplicates;
    counted.needValidation += inChunk.needValidation;
  }
  return counted;
}

// Rebuilt from scratch each time, from jobConfiguration and the current counts.
void ValidatorListModel::BuildStatistics() {
  statisticsText.clear();
  for (const std::string& line : FWStringUtils::Split(jobConfiguration, "\n")) {
    size_t equals = line.find('=');
    // Blank lines, lines starting with #, and lines without = are skipped. The key is everything
    // before the first =, so a value may itself contain =.
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = FWStringUtils::Unquote(line.substr(equals + 1));
    // Two keys get other labels; every other key keeps its own name.
    if (key == "Header") {
      statisticsText += "CSV-Header:\t" + value + "\n";
    } else if (key == "CountryCodeColumn") {
      statisticsText += "CountryColumn:\t" + value + "\n";
    } else {
      statisticsText += key + ":  \t" + value + "\n";
    }
  }
  statisticsText += "Bad Addresses:\t" + std::to_string(counts.bad) + " Lines\n";
  statisticsText += "Duplicates:\t" + std::to_string(counts.duplicates) + " Lines\n";
  statisticsText += "Need Validate:\t" + std::to_string(counts.needValidation) + " Lines\n";
  // The offline lines appear only after some records have been checked.
  if (checkedCount > 0) {
    statisticsText += "Checked Offline:\t" + std::to_string(checkedCount) + " Lines\n";
    statisticsText += "Same Number:\t" + std::to_string(sameNumberCount) + " Lines\n";
  }
}

// Reads each entry's first record back from its line, chunk by chunk on all cores, with one
// CellCache per worker. It then checks those records. Nothing in the model changes here; the
// results are for TakeOfflineResults.
std::optional<ValidatorOfflineCheckedList> ValidatorListModel::CheckNumbersOffline(
    const ValidatorOfflineCheck::Progress& progress) const {
  // The entries' first records are read again from their lines and
  // checked; progress counts the records up to the first of the entries
  // checked, whose repeats are done with them.
  const size_t entries = records.EntryCount();
  std::vector<ValidatorPhoneNumber> firsts(entries);
  const size_t parts = (entries + kRecordsPerChunk - 1) / kRecordsPerChunk;
  std::vector<CellCache> caches(ValidatorParallel::Workers(parts, 0));
  ValidatorParallel::For(parts, caches.size(), [&](size_t part, size_t worker) {
    const size_t end = std::min(entries, (part + 1) * kRecordsPerChunk);
    for (size_t entry = part * kRecordsPerChunk; entry < end; ++entry) {
      firsts[entry] = RecordOf(records.FirstOf(static_cast<uint32_t>(entry)), caches[worker]);
    }
  });
  const ValidatorOfflineCheck::Progress recordsChecked =
      progress ? ValidatorOfflineCheck::Progress([&](size_t checked, size_t) {
        // Maps checked entries to records. If entries start at records 0, 3 and 4, two checked
        // entries report 4. When all are checked it reports records.size().
        const size_t done =
            checked < entries ? records.FirstOf(static_cast<uint32_t>(checked)) : records.size();
        return progress(done, records.size());
      })
               : ValidatorOfflineCheck::Progress();
  return ValidatorOfflineCheck::CheckRecords(firsts, recordsChecked);
}

void ValidatorListModel::TakeOfflineResults(ValidatorOfflineCheckedList checked) {
  const size_t entries = records.EntryCount();
  // Results for a different number of entries are dropped and nothing changes.
  if (checked.results.size() != entries) return;
  std::vector<ValidatorOfflineResult>& results = checked.results;
  // Every record counts as checked, repeats included, since repeats share their entry's result.
  checkedCount = records.size();
  // Only an entry's first record can be UNKNOWN; the counts change with
  // it.
  size_t invalid = 0;
  for (uint32_t entry = 0; entry < entries; ++entry) {
    if (records.EntryStatus(entry) == ValidatorPhoneNumber::kStatusUnknown &&
        !results[entry].IsValid()) {
      records.SetEntryStatus(entry, ValidatorPhoneNumber::kStatusInvalid);
      ++invalid;
    }
  }
  records.SetOfflineResults(std::move(results));
  // Each new INVALID adds one to bad and takes one from needValidation.
  counts.bad += invalid;
  counts.needValidation -= invalid;
  // A later check finds the spellings an earlier one marked DUPLICATE
  // already: the count is that of the list since it was read.
  size_t madeDuplicates = 0;
  for (uint32_t entry : checked.sameNumbers) {
    // Entries out of range, and entries no longer UNKNOWN (such as ones just made INVALID), are
    // skipped.
    if (entry < entries && records.EntryStatus(entry) == ValidatorPhoneNumber::kStatusUnknown) {
      records.SetEntryStatus(entry, ValidatorPhoneNumber::kStatusDuplicate);
      ++madeDuplicates;
    }
  }
  sameNumberCount += madeDuplicates;
  counts.duplicates += madeDuplicates;
  counts.needValidation -= madeDuplicates;
  // The cache may hold a record with its old status, so it is reset.
  cellCache = CellCache();
  BuildStatistics();
}

bool ValidatorListModel::CheckOffline(const ValidatorOfflineCheck::Progress& progress) {
  std::optional<ValidatorOfflineCheckedList> checked = CheckNumbersOffline(progress);
  if (!checked.has_value()) return false;
  TakeOfflineResults(std::move(*checked));
  return true;
}

void ValidatorListModel::ApplySelector(const ValidatorPhoneNumberSelector& selector) {
  // Keeps the current order.
  ApplySelector(selector, viewOrder);
}

void ValidatorListModel::ApplySelector(const ValidatorPhoneNumberSelector& selector,
                                       const ValidatorViewOrder& order) {
  // The old view text goes first: a big list need not hold two at once.
  viewText = std::string();
  PreparedView prepared;
  // Without progress there is no stop test, and the prepared view is taken as it is.
  PrepareViewIn(selector, order, prepared, {});
  TakeView(prepared);
}

bool ValidatorListModel::PrepareView(const ValidatorPhoneNumberSelector& selector,
                                     PreparedView& prepared, const Progress& progress) const {
  return PrepareViewIn(selector, viewOrder, prepared, progress);
}

// Fills `prepared` without touching the shown view. For a job list the text is built now;
// otherwise it stays empty for GetViewText to fill. A stop returns false and leaves `prepared`
// partly filled.
bool ValidatorListModel::PrepareViewIn(const ValidatorPhoneNumberSelector& selector,
                                       const ValidatorViewOrder& order, PreparedView& prepared,
                                       const Progress& progress) const {
  prepared.order = order;
  try {
    if (IsJobList()) {
      const ValidatorParallel::StopWhen stop(StopTest(progress, 0));
      OrderRows(selector, prepared.order, prepared.rows, prepared.unfilteredRows);
      JobView view = BuildJobView(prepared.rows);
      prepared.text = std::move(view.text);
      prepared.matchesFile = view.matchesFile;
      prepared.header = view.header;
      return true;
    }
    // For a plain list, the check that the file still holds the loaded text runs first, with its
    // own stop test inside.
    prepared.matchesFile = FileIsLoadedList(progress);
    const ValidatorParallel::StopWhen stop(StopTest(progress, 0));
    OrderRows(selector, prepared.order, prepared.rows, prepared.unfilteredRows);
    prepared.text.clear();
    prepared.header = listHeader;
  } catch (const ValidatorParallel::Stopped&) {
    return false;
  }
  return true;
}

bool ValidatorListModel::PrepareOrder(const ValidatorPhoneNumberSelector& selector,
                                      const ValidatorViewOrder& order, PreparedView& prepared,
                                      const Progress& progress) const {
  // A job list's view text holds the rows in their order: it is built
  // again, as a view change builds it.
  if (IsJobList()) return PrepareViewIn(selector, order, prepared, progress);
  prepared.order = order;
  try {
    const ValidatorParallel::StopWhen stop(StopTest(progress, 0));
    OrderRows(selector, order, prepared.rows, prepared.unfilteredRows);
  } catch (const ValidatorParallel::Stopped&) {
    return false;
  }
  prepared.text.clear();
  // Only the order changes for a plain list, so the match flag and header carry over from the
  // current view.
  prepared.matchesFile = viewMatchesFile;
  prepared.header = viewHeader;
  return true;
}

// `prepared` receives the old view, which the caller can then drop.
void ValidatorListModel::TakeView(PreparedView& prepared) noexcept {
  std::swap(viewRows, prepared.rows);
  std::swap(viewOrder, prepared.order);
  std::swap(unfilteredRows, prepared.unfilteredRows);
  std::swap(viewText, prepared.text);
  std::swap(viewMatchesFile, prepared.matchesFile);
  std::swap(viewHeader, prepared.header);
}

bool ValidatorListModel::ReadFileMatches(bool& matches, const Progress& progress) const {
  try {
    if (IsJobList()) {
      const JobView view = BuildJobView(viewRows);
      // A job view matches only if the files still match and rebuilding gives the same text that
      // is shown.
      matches = view.matchesFile && view.text == viewText;
    } else {
      matches = FileIsLoadedList(progress);
    }
  } catch (const ValidatorParallel::Stopped&) {
    return false;
  }
  return true;
}

bool ValidatorListModel::FileIsLoadedList(const Progress& progress) const {
  // Bytes given whole cannot change.
  if (readOnce) return true;
  if (loadedList == nullptr) return false;
  const LoadedList& loaded = *loadedList;
  // A quicker check runs first. When it cannot decide, the file is read and decoded in full.
  if (const std::optional<bool> holds = ValidatorListLayout::FileHoldsText(
          filePath, loaded.list, loaded.layout.lineBreak, progress)) {
    return *holds;
  }
  std::string bytes;
  FWNotification unreadable;  // a file that is gone or unreadable is no longer the list
  if (!ValidatorListLayout::ReadListFile(unreadable, filePath, bytes, progress)) return false;
  const ValidatorParallel::StopWhen stop(StopTest(progress, bytes.size()));
  ValidatorListLayout layout;
  const ValidatorListText read = layout.DecodeBytes(std::move(bytes));
  // The text is compared after decoding, which turns CR LF into LF: the
  // encoding and the line break must be the same too.
  return read.encoding == loaded.list.encoding && layout.lineBreak == loaded.layout.lineBreak &&
         read.text == loaded.list.text;
}

ValidatorListModel::JobView ValidatorListModel::BuildJobView(
    const std::vector<uint32_t>& rows) const {
  ValidatorListLayout layout;
  JobView view;
  // ViewText fills the layout from the files beside filePath, so header and lineCount are read
  // after this call.
  view.text = layout.ViewText(ModelResults(*this), rows, filePath);
  // An empty text is right only for an empty view of a list without
  // header whose lines still match the records.
  view.matchesFile =
      !view.text.empty() ||
      (rows.empty() && !layout.header && static_cast<size_t>(layout.lineCount) == records.size());
  view.header = layout.header;
  return view;
}

bool ValidatorListModel::WriteViewText(
    const std::function<bool(std::string_view piece)>& write) const {
  // False when nothing is loaded or the file no longer matches the view. It is still true when
  // neither branch below writes anything, and write's answer is not checked.
  if (!HasList() || !viewMatchesFile) return false;
  if (!viewText.empty()) {
    write(viewText);
  } else if (!IsJobList() && loadedList != nullptr) {
    loadedList->layout.WriteViewTextFrom(loadedList->list, ModelResults(*this), viewRows, write);
  }
  return true;
}

std::vector<uint32_t> ValidatorListModel::RecordsOfRows(const std::vector<uint32_t>& rows) const {
  std::vector<uint32_t> recordIndexes;
  recordIndexes.reserve(rows.size());
  for (uint32_t row : rows) {
    // Rows outside the view are dropped, so the result can be shorter than `rows`. With no view
    // rows, it is empty.
    if (row < viewRows.size()) recordIndexes.push_back(viewRows[row]);
  }
  return recordIndexes;
}

bool ValidatorListModel::WriteRowsText(
    const std::vector<uint32_t>& rows,
    const std::function<bool(std::string_view piece)>& write) const {
  if (!HasList()) return false;
  const std::vector<uint32_t> recordIndexes = RecordsOfRows(rows);
  if (!IsJobList() && loadedList != nullptr) {
    loadedList->layout.WriteViewTextFrom(loadedList->list, ModelResults(*this), recordIndexes,
                                         write);
    return true;
  }
  // A job list's lines are read again from the files beside it.
  ValidatorListLayout layout;
  const std::string text = layout.ViewText(ModelResults(*this), recordIndexes, filePath);
  // An empty text gives false and nothing is written.
  if (text.empty()) return false;
  write(text);
  return true;
}

bool ValidatorListModel::WriteRowsTable(
    const std::vector<uint32_t>& rows,
    const std::function<bool(std::string_view piece)>& write) const {
  if (!HasList()) return false;
  const std::vector<uint32_t> recordIndexes = RecordsOfRows(rows);
  if (!IsJobList() && loadedList != nullptr) {
    return loadedList->layout.WriteTableTextFrom(loadedList->list, ModelResults(*this),
                                                 recordIndexes, write);
  }
  ValidatorListLayout layout;
  const std::optional<ValidatorListText> list = layout.ReadViewList(filePath);
  return list && layout.WriteTableTextFrom(*list, ModelResults(*this), recordIndexes, write);
}

const std::string& ValidatorListModel::GetViewText() const {
  // Fills viewText on first use, although the method is const. A job list already has its text
  // from PrepareViewIn.
  if (viewText.empty() && !IsJobList() && loadedList != nullptr) {
    std::string text;
    WriteViewText([&text](std::string_view piece) {
      text.append(piece);
      return true;
    });
    viewText = std::move(text);
  }
  return viewText;
}

void ValidatorListModel::ShowView(ValidatorView view) {
  ApplySelector(ValidatorViewInfoOf(view).selector);
}

std::vector<uint32_t> ValidatorListModel::CountMatches(
    const ValidatorPhoneNumberSelector& selector) const {
  // The matches of each chunk of records are counted, then written, on all
  // cores: the indexes of a big view are written once, each where it goes.
  const size_t chunks = ChunkCount();
  const size_t workers = ValidatorParallel::Workers(chunks, 0);
  std::vector<size_t> starts(chunks + 1, 0);
  ValidatorParallel::For(chunks, workers, [&](size_t chunk, size_t) {
    ForEachInChunk(
        chunk, [&](size_t i) { starts[chunk + 1] += selector.Picks(records.Status(i)) ? 1 : 0; });
  });
  // The prefix sum turns per-chunk counts into start positions. Counts 3, 0, 2 give starts 0, 3,
  // 3, 5, for 5 matches in record order.
  for (size_t chunk = 0; chunk < chunks; ++chunk) starts[chunk + 1] += starts[chunk];
  std::vector<uint32_t> matches;
  matches.reserve(starts[chunks]);
  ValidatorParallel::PrepareMemory(matches.data(), starts[chunks] * sizeof(uint32_t), workers);
  matches.resize(starts[chunks]);
  ValidatorParallel::For(chunks, workers, [&](size_t chunk, size_t) {
    size_t next = starts[chunk];
    ForEachInChunk(chunk, [&](size_t i) {
      // Each chunk writes only its own range from its start, so no two workers write the same
      // slot.
      if (selector.Picks(records.Status(i))) matches[next++] = static_cast<uint32_t>(i);
    });
  });
  return matches;
}

size_t ValidatorListModel::ChunkCount() const {
  return (records.size() + kRecordsPerChunk - 1) / kRecordsPerChunk;
}

template <typename Visit>
void ValidatorListModel::ForEachInChunk(size_t chunk, Visit visit) const {
  const size_t end = std::min(records.size(), (chunk + 1) * kRecordsPerChunk);
  for (size_t i = chunk * kRecordsPerChunk; i < end; ++i) visit(i);
}

// A negative row, or a row past the view or past the records, gives nullopt.
std::optional<size_t> ValidatorListModel::RecordAt(int32_t row) const {
  if (row < 0) return std::nullopt;
  size_t position = static_cast<size_t>(row);
  // A view without rows answers for the records themselves.
  if (!viewRows.empty()) {
    if (position >= viewRows.size()) return std::nullopt;
    position = viewRows[position];
  }
  if (position >= records.size()) return std::nullopt;
  return position;
}

ValidatorPhoneNumber ValidatorListModel::Record(size_t index) const {
  if (index >= records.size()) return {};
  CellCache cache;
  return RecordOf(index, cache);
}

const ValidatorPhoneNumber& ValidatorListModel::RecordOf(size_t index, CellCache& cache) const {
  // Only the last record asked for is kept, so asking for another one parses its line again.
  if (!cache.record.has_value() || cache.record->first != index) {
    if (!cache.record.has_value()) cache.record.emplace();
    ValidatorPhoneNumber& record = cache.record->second;
    if (loadedList != nullptr) {
      if (!cache.reader.has_value()) cache.reader.emplace(loadedList->layout);
      // Without list text only the status is filled in, as in a model loaded by LoadStatistics.
      cache.reader->ReadTexts(RecordLine(index), record);
    }
    // The status comes from `records`, since the offline check may have changed it after the line
    // was read.
    record.status = records.Status(index);
    cache.record->first = index;
  }
  return cache.record->second;
}

ValidatorRecordReader::Texts ValidatorListModel::RecordTexts(size_t index, CellCache& cache) const {
  if (loadedList != nullptr) {
    if (!cache.reader.has_value()) cache.reader.emplace(loadedList->layout);
    const ValidatorRecordReader::Texts texts = cache.reader->TextsOf(RecordLine(index));
    // Texts read straight from the line are used only if FitTexts accepts them; otherwise the full
    // record is parsed.
    if (ValidatorPhoneNumber::FitTexts(texts.number, texts.locale)) return texts;
  }
  const ValidatorPhoneNumber& record = RecordOf(index, cache);
  return {record.Number(), record.CountryCode(), record.Locale()};
}

std::string_view ValidatorListModel::RecordLine(size_t index) const {
  if (loadedList == nullptr || index >= records.size()) return {};
  return loadedList->list.IndexedLine(index + (listHeader ? 1 : 0));
}

std::string ValidatorListModel::ResultText(int32_t status) {
  // Statuses of 299 or below all share one text, and this test comes before the two named
  // statuses.
  if (status <= 299) return "Need Online Validate";
  if (status == ValidatorPhoneNumber::kStatusDuplicate) return "Duplicate";
  if (status == ValidatorPhoneNumber::kStatusInvalid) return "Invalid";
  return std::string(ValidatorPhoneNumber::StatusName(status));
}

const ValidatorOfflineTexts& ValidatorListModel::OfflineTextsOf(size_t index,
                                                                CellCache& cache) const {
  // Kept per record index, like the parsed record, and rebuilt when another index is asked for.
  if (!cache.offlineTexts.has_value() || cache.offlineTexts->first != index) {
    const ValidatorPhoneNumber& record = RecordOf(index, cache);
    cache.offlineTexts.emplace(index,
                               ValidatorOfflineCheck::Texts(record.Number(), record.CountryCode(),
                                                            records.OfflineResult(index)));
  }
  return cache.offlineTexts->second;
}

// Columns run in this order: the fixed ones, one per list field, then the offline ones. If
// kColumnCount is 3 with 2 list fields, column 4 is a list field and column 5 is LineType.
ValidatorListModel::ColumnKind ValidatorListModel::KindOfColumn(int32_t column) const {
  if (column < 0 || column >= GetNumberCols()) return ColumnKind::None;
  if (column < kColumnCount) return static_cast<ColumnKind>(column);
  const size_t afterFixed = static_cast<size_t>(column - kColumnCount);
  if (afterFixed < listFields.size()) return ColumnKind::ListField;
  return static_cast<ColumnKind>(static_cast<size_t>(ColumnKind::LineType) + afterFixed -
                                 listFields.size());
}

const ValidatorListModel::ListField* ValidatorListModel::ListFieldOf(int32_t column) const {
  if (KindOfColumn(column) != ColumnKind::ListField) return nullptr;
  return &listFields[static_cast<size_t>(column - kColumnCount)];
}

const std::string& ValidatorListModel::FieldOf(size_t record, size_t position,
                                               FieldsCache& cache) const {
  // Splits and unquotes every field of the record's line once, then keeps them until another
  // record is asked for.
  if (!cache.has_value() || cache->first != record) {
    std::vector<std::string_view> fields;
    ValidatorText::SplitFields(RecordLine(record), loadedList->layout.separator, fields);
    std::vector<std::string> unquoted(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string buffer;
      unquoted[i] = std::string(ValidatorText::UnquoteField(fields[i], buffer));
    }
    cache.emplace(record, std::move(unquoted));
  }
  // A position past the end of the line's fields returns this empty string.
  static const std::string kNoField;
  const std::vector<std::string>& fields = cache->second;
  return position < fields.size() ? fields[position] : kNoField;
}

std::string ValidatorListModel::GetValue(int32_t row, int32_t column) const {
  const std::optional<size_t> record = RecordAt(row);
  if (!record.has_value()) return {};
  // Uses the model's own cache, so neighbouring cells of one row share a single parse.
  return CellText(*record, column, cellCache);
}

std::string ValidatorListModel::RecordValue(size_t record, int32_t column) const {
  if (record >= records.size()) return {};
  CellCache cache;
  // Uses a fresh cache per call, leaving the shown cache alone.
  return CellText(record, column, cache);
}

std::string ValidatorListModel::CellText(size_t index, int32_t column, CellCache& cache) const {
  const ColumnKind kind = KindOfColumn(column);
  switch (kind) {
    case ColumnKind::Result:
      return ResultText(records.Status(index));
    case ColumnKind::Country:
      return std::string(RecordOf(index, cache).CountryCode());
    case ColumnKind::PhoneNumber:
      return std::string(RecordOf(index, cache).Number());
    case ColumnKind::ListField:
      return FieldOf(index, ListFieldOf(column)->position, cache.fields);
    case ColumnKind::None:
      return {};
    case ColumnKind::LineType:
    case ColumnKind::InternationalFormat:
    case ColumnKind::Location:
      break;
  }
  // Offline columns are empty for records without a valid offline result.
  if (!records.OfflineResult(index).IsValid()) return {};
  const ValidatorOfflineTexts& texts = OfflineTextsOf(index, cache);
  switch (kind) {
    case ColumnKind::LineType:
      return texts.lineType;
    case ColumnKind::InternationalFormat:
      return texts.internationalFormat;
    default:
      return texts.location;
  }
}

std::string ValidatorListModel::GetRowLabelValue(int32_t row) const {
  if (!RecordAt(row).has_value()) return {};
  // The label is the record's number counted from 1, not the row's number.
  const size_t index = static_cast<size_t>(row);
  const uint64_t position = viewRows.empty() ? index : viewRows[index];
  return std::to_string(position + 1);
}

std::string ValidatorListModel::GetColLabelValue(int32_t column) const {
  switch (KindOfColumn(column)) {
    case ColumnKind::None:
      return "<unknown>";
    case ColumnKind::ListField: {
      const ListField& field = *ListFieldOf(column);
      return field.name.empty() ? "Column " + std::to_string(field.position + 1) : field.name;
    }
    case ColumnKind::LineType:
    case ColumnKind::InternationalFormat:
    case ColumnKind::Location:
      return kOfflineColumnLabels[static_cast<size_t>(KindOfColumn(column)) -
                                  static_cast<size_t>(ColumnKind::LineType)];
    default:
      return kColumnLabels[column];
  }
}

uint64_t ValidatorListModel::LineOfRow(int32_t row) const {
  const std::optional<size_t> record = RecordAt(row);
  if (!record.has_value()) return 0;
  return static_cast<uint64_t>(*record) + (listHeader ? 2 : 1);
}

std::optional<size_t> ValidatorListModel::RecordOfLine(uint64_t line) const {
  const uint64_t firstDataLine = listHeader ? 2 : 1;
  if (line < firstDataLine || line - firstDataLine >= records.size()) return std::nullopt;
  return static_cast<size_t>(line - firstDataLine);
}

std::optional<int32_t> ValidatorListModel::RowOfRecord(size_t record) const {
  // A linear search through the view rows; a record not in the view gives nullopt.
  const auto found = std::find(viewRows.begin(), viewRows.end(), record);
  if (found == viewRows.end()) return std::nullopt;
  return static_cast<int32_t>(found - viewRows.begin());
}
