// ValidatorListLayout: reading the records of a list file with its layout,
// and the duplicate test that marks every repeat of an earlier entry.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "FWException.h"
#include "ValidatorCountries.h"
#include "ValidatorListLayout.h"
#include "ValidatorParallel.h"
#include "ValidatorProbeTable.h"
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

// The country codes of the country texts of one list: texts repeat throughout
// a list, so each distinct one is normalised once.
class CountryCodes {
 public:
  // NormalizeCountryCode(text), or the text itself when that is empty.
  std::string_view For(std::string_view text) {
    auto found = codes.find(text);
    if (found != codes.end()) return found->second;
    std::string code = NormalizeCountryCode(text);
    if (code.empty()) code = text;
    // A list of ever new country texts does not grow the memory without end.
    if (codes.size() >= kMaxTexts) return uncached = std::move(code);
    return codes.emplace(text, std::move(code)).first->second;
  }

 private:
  static constexpr size_t kMaxTexts = 4096;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> codes;
  std::string uncached;
};

// The unquoted field at column, or fallback when the line has no such field.
std::string_view FieldOr(const std::vector<std::string_view>& fields, int32_t column,
                         std::string& buffer, std::string_view fallback) {
  if (column < 0 || static_cast<size_t>(column) >= fields.size()) return fallback;
  return ValidatorText::UnquoteField(fields[static_cast<size_t>(column)], buffer);
}

}  // namespace

ValidatorRecordSet ValidatorListLayout::ReadNumbers(const std::string& path, Records& records) {
  return ReadNumbersFrom(ValidatorListText::Decode(ReadListFile(path), lineBreak != "\n"), records);
}

ValidatorRecordSet ValidatorListLayout::ReadNumbersFrom(const ValidatorListText& list,
                                                        Records& records) {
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
  ReadRecordsFrom(list, first, records);
  return MarkRepeats(records);
}

void ValidatorListLayout::ReadRecordsFrom(const ValidatorListText& list, size_t first,
                                          Records& records) const {
  const size_t lines = list.LineCount();
  const size_t count = lines - first;
  // Every record is made first, so that threads can fill their own; existing
  // records are reused. Fresh memory is readied on all threads first.
  if (records.size() > count) records.resize(count);
  if (records.capacity() < count) {
    records.reserve(count);
    ValidatorParallel::PrepareMemory(records.data(), count * sizeof(ValidatorPhoneNumber),
                                     ValidatorParallel::Workers(SIZE_MAX, threads));
  }
  records.resize(count);

  // Only the fields up to the last column read are split off.
  const size_t fieldsRead =
      static_cast<size_t>(std::max({phoneColumn, countryCodeColumn, localeColumn, -1}) + 1);
  struct WorkerState {
    CountryCodes countryCodes;
    std::vector<std::string_view> fields;
    std::string numberField;
    std::string countryField;
    std::string localeField;
  };
  const size_t blocks =
      (lines + ValidatorListText::kLinesPerBlock - 1) / ValidatorListText::kLinesPerBlock;
  std::vector<WorkerState> states(ValidatorParallel::Workers(blocks, threads));
  ValidatorParallel::For(blocks, states.size(), [&](size_t block, size_t worker) {
    WorkerState& state = states[worker];
    const size_t begin = std::max(first, block * ValidatorListText::kLinesPerBlock);
    const size_t end = std::min(lines, (block + 1) * ValidatorListText::kLinesPerBlock);
    ValidatorLineCursor cursor(list, begin);
    for (size_t line = begin; line < end; ++line) {
      const std::string_view text = cursor.Next();
      ValidatorPhoneNumber& record = records[line - first];
      if (separator == 0) {
        record.InitNormalized(mode, text, state.countryCodes.For(countryCode), locale);
        continue;
      }
      ValidatorText::SplitFields(text, separator, state.fields, fieldsRead);
      record.InitNormalized(mode, FieldOr(state.fields, phoneColumn, state.numberField, {}),
                            state.countryCodes.For(FieldOr(state.fields, countryCodeColumn,
                                                           state.countryField, countryCode)),
                            FieldOr(state.fields, localeColumn, state.localeField, locale));
    }
  });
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
