#include "ValidatorSameNumbers.h"

#include <functional>

#include "ValidatorParallel.h"
#include "ValidatorProbeTable.h"

ValidatorListNumbers::ValidatorListNumbers(const ValidatorRecordSet& firsts,
                                           const ValidatorOfflineBlocks& check)
    : starts(check.BlockCount() + 1), counts(check.BlockCount()) {
  for (size_t block = 0; block < counts.size(); ++block) {
    const size_t first = block * ValidatorOfflineBlocks::kBlockSize;
    starts[block + 1] = starts[block] + firsts.CountIn(first, first + check.BlockSize(block));
  }
  keys = std::make_unique_for_overwrite<ValidatorNumberKey[]>(starts.back());
  ValidatorParallel::PrepareMemory(keys.get(), starts.back() * sizeof(ValidatorNumberKey),
                                   ValidatorParallel::Workers(counts.size(), check.ThreadCount()));
}

std::vector<uint32_t> ValidatorSameNumbersOf(const std::vector<ValidatorPhoneNumber>& records,
                                             const ValidatorListNumbers& numbers,
                                             const std::atomic<bool>& stop) {
  struct Slot {
    uint32_t hash;
    uint32_t key;  // 1 + the index of the key; 0: free
  };
  // The table at most two thirds full.
  const size_t count = numbers.Count();
  ValidatorProbeTable<Slot> seen(count + count / 2, Slot{0, 0});
  std::vector<uint32_t> sameNumbers;
  // The slots are fetched a few numbers ahead of their turn.
  constexpr size_t kAhead = 8;
  numbers.ForEachBlock([&](size_t begin, size_t end) {
    if (stop) return;
    for (size_t index = begin; index < end; ++index) {
      if (index + kAhead < end) seen.Prefetch(numbers.At(index + kAhead).Hash());
      const ValidatorNumberKey& key = numbers.At(index);
      const uint32_t hash = key.Hash();
      Slot& slot = seen[seen.Find(hash, [&](const Slot& candidate) {
        return candidate.key == 0 ||
               (candidate.hash == hash && numbers.At(candidate.key - 1).SameEntry(key, records));
      })];
      if (slot.key == 0) {
        slot = {hash, static_cast<uint32_t>(index + 1)};
      } else if (key.unknown) {
        sameNumbers.push_back(key.record);
      }
    }
  });
  return sameNumbers;
}

bool ValidatorSeenNumbers::Seen(const ValidatorNumberKey& key, std::string_view locale) {
  if ((used + 1) * 3 > entries.size() * 2) Grow();
  const uint64_t rest =
      locale.size() > sizeof key.locale ? std::hash<std::string_view>()(locale.substr(8)) : 0;
  const size_t mask = entries.size() - 1;
  for (size_t index = key.Hash() & mask;; index = (index + 1) & mask) {
    Entry& entry = entries[index];
    if (!entry.used) {
      entry = Entry{key, rest, true};
      ++used;
      return false;
    }
    if (entry.key.nationalNumber == key.nationalNumber &&
        entry.key.callingCode == key.callingCode && entry.key.localeSize == key.localeSize &&
        entry.key.locale == key.locale && entry.localeRest == rest) {
      return true;
    }
  }
}

void ValidatorSeenNumbers::Grow() {
  std::vector<Entry> old = std::move(entries);
  entries.assign(std::max<size_t>(1024, old.size() * 2), Entry{});
  const size_t mask = entries.size() - 1;
  for (const Entry& entry : old) {
    if (!entry.used) continue;
    size_t index = entry.key.Hash() & mask;
    while (entries[index].used) index = (index + 1) & mask;
    entries[index] = entry;
  }
}
