// ValidatorListLayout: reading the records of a list file with its layout,
// and the duplicate test that finds every repeat of an earlier entry.

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>

#include "FWException.h"
#include "ValidatorEntryTable.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorRecordReader.h"
#include "ValidatorText.h"

namespace {

using FWStringUtils::Format;

// The most entries the duplicate test of a list read whole makes room for
// before it has seen them: 20 MB.
constexpr size_t kMostReservedEntries = size_t{1} << 20;

}  // namespace

ValidatorRecordSet ValidatorListLayout::ReadNumbers(const std::string& path, Records& records) {
  return ReadNumbersFrom(ValidatorListText::Decode(ReadListFile(path), lineBreak != "\n"), records);
}

ValidatorRecordSet ValidatorListLayout::ReadNumbersFrom(const ValidatorListText& list,
                                                        Records& records) {
  // The repeats are those that reading a loaded list finds.
  ValidatorListRecords read = ReadListRecords(list);
  ReadRecordsFrom(list, header && list.LineCount() > 0 ? 1 : 0, records);
  for (size_t i = 0; i < records.size(); ++i) records[i].status = read.Status(i);
  return std::move(read).Firsts();
}

size_t ValidatorListLayout::CountLines(const ValidatorListText& list) {
  byteCount = list.byteCount;
  charCount = list.CharCount();
  lineCount = static_cast<int64_t>(list.LineCount());
  const size_t lines = list.LineCount();
  const size_t first = header && lines > 0 ? 1 : 0;
  const size_t count = lines - first;
  const size_t most = std::min(mostRecords, kMostRecords);
  if (count > most) {
    FW_THROW(FWESizeExceeded,
             Format("%zu data lines, more than the %zu a list may have", count, most));
  }
  return first;
}

void ValidatorListLayout::ReadRecordsFrom(const ValidatorListText& list, size_t first,
                                          Records& records) const {
  ReadRecordsIn(list, first, list.LineCount(), records);
}

namespace {

// Makes records hold count records, reusing existing ones: every record is
// made first, so that threads can fill their own. Fresh memory is readied
// on all threads first.
void PrepareRecords(ValidatorListLayout::Records& records, size_t count, size_t threads) {
  if (records.size() > count) records.resize(count);
  if (records.capacity() < count) {
    records.reserve(count);
    ValidatorParallel::PrepareMemory(records.data(), count * sizeof(ValidatorPhoneNumber),
                                     ValidatorParallel::Workers(SIZE_MAX, threads));
  }
  records.resize(count);
}

// Reads lines [begin, end) of the list on all cores: read(reader, cursor,
// index) reads the cursor's line, the index-th, with the thread's reader,
// moves the cursor on, and answers whether the line is as expected. False
// when a line was not; the other lines are still read.
template <typename Read>
bool ReadLinesIn(const ValidatorListLayout& layout, const ValidatorListText& list, size_t begin,
                 size_t end, const Read& read) {
  constexpr size_t kLinesPerPart = ValidatorListText::kLinesPerBlock;
  const size_t parts = (end - begin + kLinesPerPart - 1) / kLinesPerPart;
  std::vector<ValidatorRecordReader> readers(ValidatorParallel::Workers(parts, layout.threads),
                                             ValidatorRecordReader(layout));
  std::atomic<bool> expected{true};
  ValidatorParallel::For(parts, readers.size(), [&](size_t part, size_t worker) {
    const size_t partBegin = begin + part * kLinesPerPart;
    const size_t partEnd = std::min(end, partBegin + kLinesPerPart);
    ValidatorLineCursor cursor(list, partBegin);
    bool partExpected = true;
    for (size_t line = partBegin; line < partEnd; ++line) {
      partExpected &= read(readers[worker], cursor, line - begin);
    }
    if (!partExpected) expected = false;
  });
  return expected;
}

}  // namespace

void ValidatorListLayout::ReadRecordsIn(const ValidatorListText& list, size_t begin, size_t end,
                                        Records& records) const {
  PrepareRecords(records, end - begin, threads);
  ReadLinesIn(*this, list, begin, end,
              [&records](ValidatorRecordReader& reader, ValidatorLineCursor& cursor, size_t index) {
                reader.Read(cursor.Next(), records[index]);
                return true;
              });
}

bool ValidatorListLayout::ReadEntriesIn(const ValidatorListText& list, size_t begin, size_t end,
                                        Records& records, std::vector<ValidatorEntryKey>& keys,
                                        std::optional<size_t> fields) const {
  // The lines of a list with double quotes are checked on their own; those
  // of one without are split whole as they are read.
  if (fields.has_value() && list.quotes && !LinesSplitInto(list, end, separator, *fields)) {
    return false;
  }
  const size_t unquotedFields = fields.has_value() && !list.quotes ? *fields : 0;
  PrepareRecords(records, end - begin, threads);
  keys.resize(end - begin);
  return ReadLinesIn(*this, list, begin, end,
                     [&](ValidatorRecordReader& reader, ValidatorLineCursor& cursor, size_t index) {
                       const size_t lineFields =
                           reader.ReadTextsAt(cursor, records[index], keys[index]);
                       return unquotedFields == 0 || lineFields == unquotedFields;
                     });
}

void ValidatorListLayout::ReadKeysIn(const ValidatorListText& list, size_t begin, size_t end,
                                     std::vector<ValidatorEntryKey>& keys) const {
  keys.resize(end - begin);
  ReadLinesIn(*this, list, begin, end,
              [&keys](ValidatorRecordReader& reader, ValidatorLineCursor& cursor, size_t index) {
                keys[index] = reader.ReadKeyAt(cursor);
                return true;
              });
}

ValidatorListRecords ValidatorListLayout::ReadListRecords(const ValidatorListText& list) {
  const size_t first = CountLines(list);
  const size_t count = list.LineCount() - first;
  // The keys of the records' entries are read a batch at a time, on all
  // cores; then each thread tests the batch's keys of its own partitions of
  // the entries, in list order, so that an entry's first record is the
  // first in the list.
  constexpr size_t kBatchRecords = size_t{1} << 17;
  const size_t workers = ValidatorParallel::Workers(SIZE_MAX, threads);
  std::vector<uint32_t> firstRecordOf;
  firstRecordOf.reserve(count);
  ValidatorParallel::PrepareMemory(firstRecordOf.data(), count * sizeof(uint32_t), workers);
  firstRecordOf.resize(count);
  ValidatorEntryTable<uint32_t> entries;
  entries.Reserve(std::min(count, kMostReservedEntries));
  std::vector<ValidatorEntryKey> keys;
  std::vector<uint8_t> partitionOf;
  std::vector<std::vector<uint32_t>> ofWorker(workers);
  for (size_t start = 0; start < count; start += kBatchRecords) {
    const size_t end = std::min(count, start + kBatchRecords);
    ReadKeysIn(list, first + start, first + end, keys);
    partitionOf.resize(keys.size());
    for (size_t n = 0; n < keys.size(); ++n) {
      partitionOf[n] = static_cast<uint8_t>(ValidatorEntryTable<uint32_t>::PartitionOf(keys[n]));
    }
    ValidatorParallel::For(workers, workers, [&](size_t worker, size_t) {
      const size_t begin = worker * ValidatorEntryTable<uint32_t>::kPartitions / workers;
      const size_t end = (worker + 1) * ValidatorEntryTable<uint32_t>::kPartitions / workers;
      std::vector<uint32_t>& mine = ofWorker[worker];
      mine.clear();
      for (size_t n = 0; n < keys.size(); ++n) {
        if (partitionOf[n] >= begin && partitionOf[n] < end)
          mine.push_back(static_cast<uint32_t>(n));
      }
      // The table is far bigger than the caches: each key's slot is
      // fetched a few keys ahead of its test.
      constexpr size_t kAhead = 8;
      for (size_t m = 0; m < mine.size(); ++m) {
        if (m + kAhead < mine.size()) {
          const uint32_t next = mine[m + kAhead];
          entries.Prefetch(partitionOf[next], keys[next]);
        }
        const uint32_t n = mine[m];
        // A new entry's first record is this one; a repeat's is found.
        uint32_t firstRecord = static_cast<uint32_t>(start + n);
        entries.Insert(partitionOf[n], keys[n], firstRecord);
        firstRecordOf[start + n] = firstRecord;
      }
    });
  }
  return ValidatorListRecords(std::move(firstRecordOf));
}
