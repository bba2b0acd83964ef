/*
 * Finds records whose number entry repeats an earlier one. ValidatorListNumbers lays out the keys
 * of all blocks in one array, and ValidatorSameNumbersOf walks that array in order through a probe
 * table of key indexes. ValidatorSeenNumbers is a growable set for checking keys one at a time.
 */
#include "ValidatorSameNumbers.h"

#include <functional>

#include "ValidatorParallel.h"
#include "ValidatorProbeTable.h"

ValidatorListNumbers::ValidatorListNumbers(const ValidatorOfflineBlocks& check)
    : starts(check.BlockCount() + 1), counts(check.BlockCount()) {
  for (size_t block = 0; block < counts.size(); ++block) {
    // Each block starts where the earlier blocks end: blocks of 3, 5 and 2 keys give starts 0, 3,
    // 8, 10, and the last start is the total.
    starts[block + 1] = starts[block] + check.BlockSize(block);
  }
  keys = std::make_unique_for_overwrite<ValidatorNumberKey[]>(starts.back());
  ValidatorParallel::PrepareMemory(keys.get(), starts.back() * sizeof(ValidatorNumberKey),
                                   ValidatorParallel::Workers(counts.size(), check.ThreadCount()));
}

std::vector<uint32_t> ValidatorSameNumbersOf(const std::vector<ValidatorPhoneNumber>& records,
                                             const ValidatorListNumbers& numbers) {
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
    for (size_t index = begin; index < end; ++index) {
      if (index + kAhead < end) seen.Prefetch(numbers.At(index + kAhead).Hash());
      const ValidatorNumberKey& key = numbers.At(index);
      const uint32_t hash = key.Hash();
      // A slot accepts a key when it is free, or when its hash matches and its key's entry is the
      // same; comparing hashes first spares most SameEntry calls.
      Slot& slot = seen[seen.Find(hash, [&](const Slot& candidate) {
        return candidate.key == 0 ||
               (candidate.hash == hash && numbers.At(candidate.key - 1).SameEntry(key, records));
      })];
      // The first key of an entry claims the slot, and a later key is reported only when it is
      // marked unknown.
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
  // Grows before passing four fifths full; with 1024 slots, the insert that would make 820 entries
  // grows the table first. An empty table grows at once.
  if ((used + 1) * 5 > entries.size() * 4) Grow();
  Entry wanted{key.nationalNumber, key.locale, key.callingCode, key.localeSize};
  if (locale.size() > sizeof key.locale) wanted.locale = std::hash<std::string_view>()(locale);
  for (size_t index = Home(wanted);; index = index + 1 < entries.size() ? index + 1 : 0) {
    Entry& entry = entries[index];
    // A zero national number marks a free slot.
    if (entry.nationalNumber == 0) {
      entry = wanted;
      ++used;
      return false;
    }
    if (entry == wanted) return true;
  }
}

size_t ValidatorSeenNumbers::Home(const Entry& entry) const {
  ValidatorNumberKey key{};
  key.nationalNumber = entry.nationalNumber;
  key.locale = entry.locale;
  key.callingCode = entry.callingCode;
  key.localeSize = entry.localeSize;
  // Multiplying a 32-bit hash by the table size and shifting off 32 bits maps it into [0, size)
  // without a modulo.
  return static_cast<size_t>((uint64_t{key.Hash()} * entries.size()) >> 32);
}

void ValidatorSeenNumbers::Grow() {
  std::vector<Entry> old = std::move(entries);
  // Grows by half, to at least 1024 slots, and reinserts each entry from its home in the new size.
  entries.assign(std::max<size_t>(1024, old.size() + old.size() / 2), Entry{});
  for (const Entry& entry : old) {
    if (entry.nationalNumber == 0) continue;
    size_t index = Home(entry);
    while (entries[index].nationalNumber != 0) index = index + 1 < entries.size() ? index + 1 : 0;
    entries[index] = entry;
  }
}
