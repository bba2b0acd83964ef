#pragma once
// ValidatorProbeTable: the open-addressing table of the list work's hash
// sets and maps. Its slots are values of the caller's type; a key's way
// starts at the slot its hash picks and goes on slot by slot, wrapping
// around at the end, until the caller's test accepts a slot: a free one, or
// the key's own. What a slot holds, what makes it free and how keys compare
// are the caller's; so is the room: a table is never full, since every way
// must end at a free slot, so callers size it for more slots than keys.
//
// Thread rules: a plain value; the const functions may be called from any
// number of threads at once.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Slot>
class ValidatorProbeTable {
 public:
  // At least `slots` slots, a power of two and at least 16, each set to
  // free.
  ValidatorProbeTable(size_t slots, const Slot& free)
      : table(std::bit_ceil(std::max<size_t>(16, slots)), free), mask(table.size() - 1) {}

  size_t size() const { return table.size(); }
  Slot& operator[](size_t index) { return table[index]; }
  const Slot& operator[](size_t index) const { return table[index]; }

  // The index of the first slot on hash's way that accepts answers true for.
  template <typename Accepts>
  size_t Find(uint64_t hash, Accepts accepts) const {
    size_t index = static_cast<size_t>(hash) & mask;
    while (!accepts(table[index])) index = (index + 1) & mask;
    return index;
  }

  // Fetches the start of hash's way into the cache ahead of its Find.
  void Prefetch(uint64_t hash) const {
    __builtin_prefetch(&table[static_cast<size_t>(hash) & mask]);
  }

 private:
  std::vector<Slot> table;
  size_t mask;
};
