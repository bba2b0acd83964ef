#include "ValidatorListModel.h"

#include <algorithm>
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
  if (!progress) return {};
  return [&progress, read] { return !progress(read, read); };
}

const char* const kColumnLabels[ValidatorListModel::kCheckedColumnCount] = {
    "Result", "Country", "Phone Number", "Line Type", "International Format", "Location"};

}  // namespace

ValidatorListModel::ValidatorListModel(size_t mostRecords)
    : mostRecords(std::min(mostRecords, kMostRecords)) {
  LoadCountryTable();
}

bool ValidatorListModel::Load(const std::string& path, FWNotification& error) {
  return Load(path, error, {}) == LoadResult::Loaded;
}

ValidatorListModel::LoadResult ValidatorListModel::Load(const std::string& path,
                                                        FWNotification& error,
                                                        const Progress& progress,
                                                        ValidatorView view) {
  try {
    std::string bytes;
    if (!ValidatorListLayout::ReadListFile(error, path, bytes, progress)) {
      return LoadResult::Failed;
    }
    const ValidatorParallel::StopWhen stop(StopTest(progress, bytes.size()));
    LoadApart(path, false, std::move(bytes), view);
  } catch (const ValidatorParallel::Stopped&) {
    return LoadResult::Cancelled;
  }
  return LoadResult::Loaded;
}

void ValidatorListModel::LoadBytes(const std::string& name, std::string bytes) {
  LoadApart(name, true, std::move(bytes), ValidatorView::All);
}

void ValidatorListModel::LoadApart(const std::string& path, bool readOnce, std::string bytes,
                                   ValidatorView view) {
  // Built apart, the list takes the place of the one shown only when it is
  // complete; the one it replaces goes with the other model.
  ValidatorListModel loaded(mostRecords);
  loaded.LoadList(path, readOnce, std::move(bytes), view);
  Swap(loaded);
}

void ValidatorListModel::Swap(ValidatorListModel& other) noexcept { std::swap(*this, other); }

bool ValidatorListModel::IsJobList() const {
  return !readOnce && ValidatorListLayout::IsJobPath(filePath);
}

void ValidatorListModel::LoadList(const std::string& path, bool bytesReadOnce, std::string bytes,
                                  ValidatorView view) {
  // This model is fresh (LoadApart).
  auto loaded = std::make_unique<LoadedList>();
  loaded->list = loaded->layout.AnalyzeBytes(std::move(bytes));
  loaded->layout.mostRecords = mostRecords;
  firstRecords = loaded->layout.ReadNumbersFrom(loaded->list, records);

  filePath = path;
  readOnce = bytesReadOnce;
  listHeader = loaded->layout.header;
  counts.lines = static_cast<uint64_t>(loaded->layout.lineCount);
  jobConfiguration = loaded->layout.JobConfiguration();
  CountRecords();
  BuildStatistics();

  // The view text of a job file comes from the files beside it; any other
  // list's view is built from the text just read, when it is first needed.
  if (IsJobList()) {
    ShowView(view);
  } else {
    viewRows = CountMatches(ValidatorViewInfoOf(view).selector);
    viewHeader = listHeader;
    loaded->list.IndexLines();
    loadedList = std::move(loaded);
  }
}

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
  // The offline check of each piece: a first record of its entry whose
  // number is not valid is INVALID, and one whose number an earlier record
  // has in another spelling DUPLICATE, as TakeOfflineResults makes them.
  std::vector<ValidatorOfflineResult> results;
  std::vector<ValidatorNumberKey> numbers;
  ValidatorSeenNumbers seenNumbers;
  Counts& counted = loaded.counts;
  FWNotification unread;  // Load tells why, as it always did
  const ValidatorListLayout::ScanResult scanned = layout.ScanFile(
      unread, path, [&](const ValidatorListText&, size_t, ValidatorListLayout::Records& records) {
        if (checkOffline) {
          ValidatorOfflineCheck::CheckPiece(records, results, numbers);
          for (const ValidatorNumberKey& number : numbers) {
            const ValidatorPhoneNumber& record = records[number.record];
            if (seenNumbers.Seen(number, record.Locale()) && number.unknown) {
              records[number.record].status = ValidatorPhoneNumber::kStatusDuplicate;
              ++loaded.sameNumberCount;
            }
          }
          for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].status == ValidatorPhoneNumber::kStatusUnknown &&
                !results[i].IsValid()) {
              records[i].status = ValidatorPhoneNumber::kStatusInvalid;
            }
          }
          loaded.checkedCount += records.size();
        }
        const Counts inPiece = CountsOf(records);
        counted.bad += inPiece.bad;
        counted.duplicates += inPiece.duplicates;
        counted.needValidation += inPiece.needValidation;
      });
  if (scanned != ValidatorListLayout::ScanResult::Scanned) return loadWhole();
  loaded.filePath = path;
  loaded.readInPieces = true;
  loaded.listHeader = loaded.viewHeader = layout.header;
  loaded.counts.lines = static_cast<uint64_t>(layout.lineCount);
  loaded.jobConfiguration = layout.JobConfiguration();
  loaded.BuildStatistics();
  Swap(loaded);
  return true;
}

bool ValidatorListModel::WriteViewInPieces(
    ValidatorView view, const std::function<bool(std::string_view piece)>& write) const {
  const ValidatorPhoneNumberSelector& selector = ValidatorViewInfoOf(view).selector;
  ValidatorListLayout layout;
  layout.mostRecords = mostRecords;
  // The pieces after the first have no header line.
  std::optional<ValidatorListLayout> laterPieces;
  const ValidatorOfflineResults unchecked;
  std::vector<uint32_t> rows;
  bool written = false;
  bool stopped = false;
  const auto writePiece = [&](std::string_view piece) {
    written = true;
    stopped = !write(piece);
    return !stopped;
  };
  FWNotification unread;
  const ValidatorListLayout::ScanResult scanned = layout.ScanFile(
      unread, filePath,
      [&](const ValidatorListText& piece, size_t, ValidatorListLayout::Records& records) {
        if (stopped) return;
        rows.clear();
        for (size_t i = 0; i < records.size(); ++i) {
          if (selector(records[i])) rows.push_back(static_cast<uint32_t>(i));
        }
        const ValidatorListLayout* pieceLayout = &layout;
        if (laterPieces.has_value()) {
          pieceLayout = &*laterPieces;
        } else {
          laterPieces = layout;
          laterPieces->header = false;
        }
        pieceLayout->WriteViewTextFrom(piece, records, rows, unchecked, writePiece, written);
      });
  return scanned == ValidatorListLayout::ScanResult::Scanned && !stopped;
}

void ValidatorListModel::CountRecords() {
  const Counts counted = CountsOf(records);
  counts.bad = counted.bad;
  counts.duplicates = counted.duplicates;
  counts.needValidation = counted.needValidation;
}

ValidatorListModel::Counts ValidatorListModel::CountsOf(
    const std::vector<ValidatorPhoneNumber>& records) {
  // The counts of the three selectors, taken in one pass over the records,
  // chunk by chunk on all cores; the concrete classes, so that a big list
  // is not tested through virtual calls.
  const ValidatorPhoneNumberBadAddressSelector bad;
  const ValidatorPhoneNumberDuplicateSelector duplicate;
  const ValidatorPhoneNumberStatusSelector needsValidation(
      {ValidatorStatusCategory::NeedsValidation});
  std::vector<Counts> chunkCounts((records.size() + kRecordsPerChunk - 1) / kRecordsPerChunk);
  ValidatorParallel::For(chunkCounts.size(), ValidatorParallel::Workers(chunkCounts.size(), 0),
                         [&](size_t chunk, size_t) {
                           Counts& inChunk = chunkCounts[chunk];
                           const size_t end =
                               std::min(records.size(), (chunk + 1) * kRecordsPerChunk);
                           for (size_t i = chunk * kRecordsPerChunk; i < end; ++i) {
                             inChunk.bad += bad(records[i]) ? 1 : 0;
                             inChunk.duplicates += duplicate(records[i]) ? 1 : 0;
                             inChunk.needValidation += needsValidation(records[i]) ? 1 : 0;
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

void ValidatorListModel::BuildStatistics() {
  statisticsText.clear();
  for (const std::string& line : FWStringUtils::Split(jobConfiguration, "\n")) {
    size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = FWStringUtils::Unquote(line.substr(equals + 1));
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
  if (checkedCount > 0) {
    statisticsText += "Checked Offline:\t" + std::to_string(checkedCount) + " Lines\n";
    statisticsText += "Same Number:\t" + std::to_string(sameNumberCount) + " Lines\n";
  }
}

std::optional<ValidatorOfflineCheckedList> ValidatorListModel::CheckNumbersOffline(
    const ValidatorOfflineCheck::Progress& progress) const {
  return ValidatorOfflineCheck::CheckRecords(records, firstRecords, progress);
}

void ValidatorListModel::TakeOfflineResults(ValidatorOfflineCheckedList checked) {
  if (checked.results.size() != records.size()) return;
  offlineResults = std::move(checked.results);
  checkedCount = offlineResults.size();
  // Only a first record of its entry can be UNKNOWN, so only those are
  // looked at, chunk by chunk on all cores; the counts change with them.
  std::vector<size_t> chunkInvalid(ChunkCount());
  ValidatorParallel::For(chunkInvalid.size(), ValidatorParallel::Workers(chunkInvalid.size(), 0),
                         [&](size_t chunk, size_t) {
                           ForEachFirstInChunk(chunk, [&](size_t i) {
                             ValidatorPhoneNumber& record = records[i];
                             if (record.status == ValidatorPhoneNumber::kStatusUnknown &&
                                 !offlineResults.Of(records, i).IsValid()) {
                               record.status = ValidatorPhoneNumber::kStatusInvalid;
                               ++chunkInvalid[chunk];
                             }
                           });
                         });
  for (size_t invalid : chunkInvalid) {
    counts.bad += invalid;
    counts.needValidation -= invalid;
  }
  // A later check finds the spellings an earlier one marked DUPLICATE
  // already: the count is that of the list since it was read.
  size_t madeDuplicates = 0;
  for (uint32_t index : checked.sameNumbers) {
    if (index < records.size() && records[index].status == ValidatorPhoneNumber::kStatusUnknown) {
      records[index].status = ValidatorPhoneNumber::kStatusDuplicate;
      ++madeDuplicates;
    }
  }
  sameNumberCount += madeDuplicates;
  counts.duplicates += madeDuplicates;
  counts.needValidation -= madeDuplicates;
  offlineTextsCache.reset();
  BuildStatistics();
}

bool ValidatorListModel::CheckOffline(const ValidatorOfflineCheck::Progress& progress) {
  std::optional<ValidatorOfflineCheckedList> checked = CheckNumbersOffline(progress);
  if (!checked.has_value()) return false;
  TakeOfflineResults(std::move(*checked));
  return true;
}

void ValidatorListModel::ApplySelector(const ValidatorPhoneNumberSelector& selector) {
  // The old view text goes first: a big list need not hold two at once.
  viewText = std::string();
  PreparedView prepared;
  PrepareView(selector, prepared, {});
  TakeView(prepared);
}

bool ValidatorListModel::PrepareView(const ValidatorPhoneNumberSelector& selector,
                                     PreparedView& prepared, const Progress& progress) const {
  try {
    if (IsJobList()) {
      const ValidatorParallel::StopWhen stop(StopTest(progress, 0));
      prepared.rows = CountMatches(selector);
      JobView view = BuildJobView(prepared.rows);
      prepared.text = std::move(view.text);
      prepared.matchesFile = view.matchesFile;
      prepared.header = view.header;
      return true;
    }
    prepared.matchesFile = FileIsLoadedList(progress);
    const ValidatorParallel::StopWhen stop(StopTest(progress, 0));
    prepared.rows = CountMatches(selector);
    prepared.text.clear();
    prepared.header = listHeader;
  } catch (const ValidatorParallel::Stopped&) {
    return false;
  }
  return true;
}

void ValidatorListModel::TakeView(PreparedView& prepared) noexcept {
  std::swap(viewRows, prepared.rows);
  std::swap(viewText, prepared.text);
  std::swap(viewMatchesFile, prepared.matchesFile);
  std::swap(viewHeader, prepared.header);
}

bool ValidatorListModel::ReadFileMatches(bool& matches, const Progress& progress) const {
  try {
    if (IsJobList()) {
      const JobView view = BuildJobView(viewRows);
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
  view.text = layout.ViewText(records, rows, filePath, offlineResults);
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
  if (!HasList() || !viewMatchesFile) return false;
  if (!viewText.empty()) {
    write(viewText);
  } else if (loadedList != nullptr) {
    loadedList->layout.WriteViewTextFrom(loadedList->list, records, viewRows, offlineResults,
                                         write);
  }
  return true;
}

bool ValidatorListModel::WriteRowsText(
    const std::vector<uint32_t>& rows,
    const std::function<bool(std::string_view piece)>& write) const {
  if (!HasList()) return false;
  std::vector<uint32_t> recordIndexes;
  recordIndexes.reserve(rows.size());
  for (uint32_t row : rows) {
    if (row < viewRows.size()) recordIndexes.push_back(viewRows[row]);
  }
  if (loadedList != nullptr) {
    loadedList->layout.WriteViewTextFrom(loadedList->list, records, recordIndexes, offlineResults,
                                         write);
    return true;
  }
  // A job list keeps no lines of its own: they are read again from the
  // files beside it.
  ValidatorListLayout layout;
  const std::string text = layout.ViewText(records, recordIndexes, filePath, offlineResults);
  if (text.empty()) return false;
  write(text);
  return true;
}

const std::string& ValidatorListModel::GetViewText() const {
  if (viewText.empty() && loadedList != nullptr) {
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
    ForEachInChunk(chunk, [&](size_t i) { starts[chunk + 1] += selector(records[i]) ? 1 : 0; });
  });
  for (size_t chunk = 0; chunk < chunks; ++chunk) starts[chunk + 1] += starts[chunk];
  std::vector<uint32_t> matches;
  matches.reserve(starts[chunks]);
  ValidatorParallel::PrepareMemory(matches.data(), starts[chunks] * sizeof(uint32_t), workers);
  matches.resize(starts[chunks]);
  ValidatorParallel::For(chunks, workers, [&](size_t chunk, size_t) {
    size_t next = starts[chunk];
    ForEachInChunk(chunk, [&](size_t i) {
      if (selector(records[i])) matches[next++] = static_cast<uint32_t>(i);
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

template <typename Visit>
void ValidatorListModel::ForEachFirstInChunk(size_t chunk, Visit visit) const {
  firstRecords.ForEachIn(chunk * kRecordsPerChunk, (chunk + 1) * kRecordsPerChunk, visit);
}

const ValidatorPhoneNumber* ValidatorListModel::RecordAt(int32_t row) const {
  if (row < 0) return nullptr;
  size_t position = static_cast<size_t>(row);
  // A view without rows answers for the records themselves.
  if (!viewRows.empty()) {
    if (position >= viewRows.size()) return nullptr;
    position = viewRows[position];
  }
  return position < records.size() ? &records[position] : nullptr;
}

std::string_view ValidatorListModel::RecordLine(size_t index) const {
  if (loadedList == nullptr || index >= records.size()) return {};
  return loadedList->list.IndexedLine(index + (listHeader ? 1 : 0));
}

std::string ValidatorListModel::ResultText(int32_t status) {
  if (status <= 299) return "Need Online Validate";
  if (status == ValidatorPhoneNumber::kStatusDuplicate) return "Duplicate";
  if (status == ValidatorPhoneNumber::kStatusInvalid) return "Invalid";
  return std::string(ValidatorPhoneNumber::StatusName(status));
}

const ValidatorOfflineTexts& ValidatorListModel::OfflineTextsOf(size_t index) const {
  if (!offlineTextsCache.has_value() || offlineTextsCache->first != index) {
    const ValidatorPhoneNumber& record = records[index];
    offlineTextsCache.emplace(index,
                              ValidatorOfflineCheck::Texts(record.Number(), record.CountryCode(),
                                                           offlineResults.Of(records, index)));
  }
  return offlineTextsCache->second;
}

std::string ValidatorListModel::GetValue(int32_t row, int32_t column) const {
  const ValidatorPhoneNumber* record = RecordAt(row);
  if (record == nullptr) return {};
  switch (column) {
    case 0:
      return ResultText(record->status);
    case 1:
      return std::string(record->CountryCode());
    case 2:
      return std::string(record->Number());
    default:
      break;
  }
  const size_t index = static_cast<size_t>(record - records.data());
  if (column < kColumnCount || column >= GetNumberCols() ||
      !offlineResults.Of(records, index).IsValid()) {
    return {};
  }
  const ValidatorOfflineTexts& texts = OfflineTextsOf(index);
  switch (column) {
    case 3:
      return texts.lineType;
    case 4:
      return texts.internationalFormat;
    default:
      return texts.location;
  }
}

std::string ValidatorListModel::GetRowLabelValue(int32_t row) const {
  if (RecordAt(row) == nullptr) return {};
  const size_t index = static_cast<size_t>(row);
  const uint64_t position = viewRows.empty() ? index : viewRows[index];
  return std::to_string(position + 1);
}

std::string ValidatorListModel::GetColLabelValue(int32_t column) const {
  if (column < 0 || column >= GetNumberCols()) return "<unknown>";
  return kColumnLabels[column];
}
