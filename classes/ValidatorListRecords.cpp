#include "ValidatorListRecords.h"

#include <algorithm>

#include "ValidatorParallel.h"

ValidatorListRecords::ValidatorListRecords(std::vector<uint32_t> firstRecordOf)
    : entryOf(std::move(firstRecordOf)), firsts(entryOf.size()) {
  // Each record's first record becomes the number of its entry, in place,
  // in chunks on all cores: the first records of each chunk are counted,
  // which numbers the entries of the chunk; then every first record takes
  // its number, and after that every other record the number of its first
  // record. Chunks are whole words of the set of first records.
  constexpr size_t kChunk = size_t{1} << 16;
  const size_t count = entryOf.size();
  const size_t chunks = (count + kChunk - 1) / kChunk;
  const size_t workers = ValidatorParallel::Workers(chunks, 0);
  const auto forEachChunk = [&](auto visit) {
    ValidatorParallel::For(chunks, workers, [&](size_t chunk, size_t) {
      const size_t begin = chunk * kChunk;
      visit(chunk, begin, std::min(count, begin + kChunk));
    });
  };
  std::vector<size_t> entriesBefore(chunks + 1, 0);
  forEachChunk([&](size_t chunk, size_t begin, size_t end) {
    for (size_t record = begin; record < end; ++record) {
      if (entryOf[record] == record) ++entriesBefore[chunk + 1];
    }
  });
  for (size_t chunk = 0; chunk < chunks; ++chunk) {
    entriesBefore[chunk + 1] += entriesBefore[chunk];
  }
  firstOfEntry.resize(entriesBefore[chunks]);
  forEachChunk([&](size_t chunk, size_t begin, size_t end) {
    size_t entry = entriesBefore[chunk];
    for (size_t record = begin; record < end; ++record) {
      if (entryOf[record] != record) continue;
      firsts.Add(record);
      firstOfEntry[entry] = static_cast<uint32_t>(record);
      entryOf[record] = static_cast<uint32_t>(entry++);
    }
  });
  forEachChunk([&](size_t, size_t begin, size_t end) {
    for (size_t record = begin; record < end; ++record) {
      if (!firsts.Contains(record)) entryOf[record] = entryOf[entryOf[record]];
    }
  });
  entryStatus.assign(firstOfEntry.size(), ValidatorPhoneNumber::kStatusUnknown);
}
