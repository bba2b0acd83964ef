// ValidatorListLayout: reading the records of a list file with its layout,
// and the duplicate test that marks every repeat of an earlier entry.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "FWException.h"
#include "ValidatorEntryTable.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorProbeTable.h"
#include "ValidatorRecordReader.h"
#include "ValidatorText.h"

namespace {

using FWStringUtils::Format;

// The entries of one partition of a list, for the duplicate test: an
// open-addressing set of the records' SHA-1 keys. Each slot holds a whole key,
// so that a repeat is found without looking at the earlier record again.
class EntrySet {
 public:
  // At most half full.
  explicit EntrySet(size_t records) : slots(records * 2, Slot{}) {}

  // Adds the key; false when it is there already.
  bool Insert(const ValidatorPhoneNumber::Key& key) {
    uint64_t hash = 0;
    std::memcpy(&hash, key.data(), sizeof hash);
    Slot& entry =
        slots[slots.Find(hash, [&key](const Slot& slot) { return !slot.used || slot.key == key; })];
    if (entry.used) return false;
    entry = Slot{key, true};
    return true;
  }

 private:
  struct Slot {
    ValidatorPhoneNumber::Key key{};
    bool used = false;
  };
  ValidatorProbeTable<Slot> slots;
};

// Records with the same key fall into the same partition, chosen by key bytes
// that the set's hash does not use; each partition is tested for repeats on
// its own. A list gets enough partitions for the set of each to stay in the
// cache.
size_t PartitionsFor(size_t records) {
  size_t partitions = 64;
  while (partitions < (size_t{1} << 16) && records / partitions > (size_t{1} << 15)) {
    partitions *= 2;
  }
  return partitions;
}
size_t PartitionOf(const ValidatorPhoneNumber& record, size_t partitions) {
  return (static_cast<size_t>(record.key[8]) | static_cast<size_t>(record.key[9]) << 8) &
         (partitions - 1);
}

// The most entries the duplicate test of a list read whole makes room for
// before it has seen them: 20 MB.
constexpr size_t kMostReservedEntries = size_t{1} << 20;

}  // namespace

ValidatorRecordSet ValidatorListLayout::ReadNumbers(const std::string& path, Records& records) {
  return ReadNumbersFrom(ValidatorListText::Decode(ReadListFile(path), lineBreak != "\n"), records);
}

ValidatorRecordSet ValidatorListLayout::ReadNumbersFrom(const ValidatorListText& list,
                                                        Records& records) {
  ReadRecordsFrom(list, CountLines(list), records);
  return MarkRepeats(records);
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

void ValidatorListLayout::ReadRecordsIn(const ValidatorListText& list, size_t begin, size_t end,
                                        Records& records) const {
  const size_t count = end - begin;
  // Every record is made first, so that threads can fill their own; existing
  // records are reused. Fresh memory is readied on all threads first.
  if (records.size() > count) records.resize(count);
  if (records.capacity() < count) {
    records.reserve(count);
    ValidatorParallel::PrepareMemory(records.data(), count * sizeof(ValidatorPhoneNumber),
                                     ValidatorParallel::Workers(SIZE_MAX, threads));
  }
  records.resize(count);

  constexpr size_t kLinesPerPart = ValidatorListText::kLinesPerBlock;
  const size_t parts = (count + kLinesPerPart - 1) / kLinesPerPart;
  std::vector<ValidatorRecordReader> readers(ValidatorParallel::Workers(parts, threads),
                                             ValidatorRecordReader(*this));
  ValidatorParallel::For(parts, readers.size(), [&](size_t part, size_t worker) {
    const size_t partBegin = begin + part * kLinesPerPart;
    const size_t partEnd = std::min(end, partBegin + kLinesPerPart);
    ValidatorLineCursor cursor(list, partBegin);
    for (size_t line = partBegin; line < partEnd; ++line) {
      readers[worker].Read(cursor.Next(), records[line - begin]);
    }
  });
}

ValidatorListRecords ValidatorListLayout::ReadListRecords(const ValidatorListText& list) {
  const size_t first = CountLines(list);
  const size_t count = list.LineCount() - first;
  // The records are read a batch at a time, on all cores; then each thread
  // tests the batch's records of its own partitions of the entries, in
  // list order, so that an entry's first record is the first in the list.
  constexpr size_t kBatchRecords = size_t{1} << 17;
  const size_t workers = ValidatorParallel::Workers(SIZE_MAX, threads);
  std::vector<uint32_t> firstRecordOf;
  firstRecordOf.reserve(count);
  ValidatorParallel::PrepareMemory(firstRecordOf.data(), count * sizeof(uint32_t), workers);
  firstRecordOf.resize(count);
  ValidatorEntryTable entries;
  entries.Reserve(std::min(count, kMostReservedEntries));
  Records batch;
  std::vector<uint8_t> partitionOf;
  std::vector<std::vector<uint32_t>> ofWorker(workers);
  for (size_t start = 0; start < count; start += kBatchRecords) {
    const size_t end = std::min(count, start + kBatchRecords);
    ReadRecordsIn(list, first + start, first + end, batch);
    partitionOf.resize(batch.size());
    for (size_t n = 0; n < batch.size(); ++n) {
      partitionOf[n] = static_cast<uint8_t>(ValidatorEntryTable::PartitionOf(batch[n].key));
    }
    ValidatorParallel::For(workers, workers, [&](size_t worker, size_t) {
      const size_t begin = worker * ValidatorEntryTable::kPartitions / workers;
      const size_t end = (worker + 1) * ValidatorEntryTable::kPartitions / workers;
      std::vector<uint32_t>& mine = ofWorker[worker];
      mine.clear();
      for (size_t n = 0; n < batch.size(); ++n) {
        if (partitionOf[n] >= begin && partitionOf[n] < end) mine.push_back(static_cast<uint32_t>(n));
      }
      // The table is far bigger than the caches: each key's slot is
      // fetched a few keys ahead of its test.
      constexpr size_t kAhead = 8;
      for (size_t m = 0; m < mine.size(); ++m) {
        if (m + kAhead < mine.size()) {
          const uint32_t next = mine[m + kAhead];
          entries.Prefetch(partitionOf[next], batch[next].key);
        }
        const uint32_t n = mine[m];
        firstRecordOf[start + n] = entries.FirstRecord(partitionOf[n], batch[n].key,
                                                       static_cast<uint32_t>(start + n));
      }
    });
  }
  return ValidatorListRecords(std::move(firstRecordOf));
}

ValidatorRecordSet ValidatorListLayout::MarkRepeats(Records& records) const {
  // The record indexes are grouped by partition, in list order within each,
  // by a counting sort over chunks of records; then each partition marks its
  // repeats with a set of its own. Every record is compared with the earlier
  // records of its partition, which are all the earlier records that can
  // have its key, so the marks are those of one pass over the list in order.
  const size_t count = records.size();
  const size_t partitions = PartitionsFor(count);
  const size_t chunk = std::max<size_t>(size_t{1} << 16, (count + 255) / 256);
  const size_t chunks = (count + chunk - 1) / chunk;
  const size_t workers = ValidatorParallel::Workers(chunks, threads);
  std::vector<uint32_t> offsets(chunks * partitions);  // per chunk and partition
  ValidatorParallel::For(chunks, workers, [&](size_t c, size_t) {
    uint32_t* chunkOffsets = &offsets[c * partitions];
    const size_t end = std::min(count, (c + 1) * chunk);
    for (size_t i = c * chunk; i < end; ++i) ++chunkOffsets[PartitionOf(records[i], partitions)];
  });
  std::vector<size_t> partitionStarts(partitions + 1);
  uint32_t position = 0;
  for (size_t partition = 0; partition < partitions; ++partition) {
    partitionStarts[partition] = position;
    for (size_t c = 0; c < chunks; ++c) {
      const uint32_t size = offsets[c * partitions + partition];
      offsets[c * partitions + partition] = position;
      position += size;
    }
  }
  partitionStarts[partitions] = position;
  ValidatorRecordSet firsts(count);

  std::vector<uint32_t> order;
  order.reserve(count);
  ValidatorParallel::PrepareMemory(order.data(), count * sizeof(uint32_t), workers);
  order.resize(count);
  ValidatorParallel::For(chunks, workers, [&](size_t c, size_t) {
    uint32_t* chunkOffsets = &offsets[c * partitions];
    const size_t end = std::min(count, (c + 1) * chunk);
    for (size_t i = c * chunk; i < end; ++i) {
      order[chunkOffsets[PartitionOf(records[i], partitions)]++] = static_cast<uint32_t>(i);
    }
  });
  ValidatorParallel::For(partitions,
                         ValidatorParallel::Workers(chunks > 1 ? partitions : 1, threads),
                         [&](size_t partition, size_t) {
                           const size_t begin = partitionStarts[partition];
                           const size_t end = partitionStarts[partition + 1];
                           // The records of a partition lie far apart: each is
                           // fetched a few records ahead of its test.
                           constexpr size_t kAhead = 8;
                           EntrySet entries(end - begin);
                           for (size_t i = begin; i < end; ++i) {
                             if (i + kAhead < end) __builtin_prefetch(&records[order[i + kAhead]]);
                             ValidatorPhoneNumber& record = records[order[i]];
                             if (entries.Insert(record.key)) {
                               firsts.AddConcurrently(order[i]);
                             } else {
                               record.status = ValidatorPhoneNumber::kStatusDuplicate;
                             }
                           }
                         });
  return firsts;
}
