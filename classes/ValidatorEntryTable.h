#pragma once
// ValidatorEntryTable: the entries of a list for the duplicate test, keyed
// by the first twelve bytes of their SHA-1 keys, each with the index of its
// first record. The table is cut into partitions by other bits of the key,
// each growing alone (a big list never needs room for two whole tables at
// once), so that threads can test the records of different partitions at
// once: a thread owns its partitions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ValidatorPhoneNumber.h"

class ValidatorEntryTable {
 public:
  static constexpr size_t kPartitions = 64;

  static size_t PartitionOf(const ValidatorPhoneNumber::Key& key) {
    return key[12] & (kPartitions - 1);
  }

  // Room for about `entries` entries without growing.
  void Reserve(size_t entries) {
    for (Partition& part : partitions) {
      const size_t room = entries / kPartitions * 5 / 4;
      if (part.used == 0 && room > part.slots.size()) part.slots.assign(room, Slot{});
    }
  }

  // Fetches the slot of a key soon to be looked up into the cache.
  void Prefetch(size_t partition, const ValidatorPhoneNumber::Key& key) const {
    const Partition& part = partitions[partition];
    if (!part.slots.empty()) __builtin_prefetch(&part.slots[Home(part, KeyOf(key))]);
  }

  // The first record of the key's entry, in partition PartitionOf(key):
  // record itself when the key is new, which adds it.
  uint32_t FirstRecord(size_t partition, const ValidatorPhoneNumber::Key& key, uint32_t record) {
    Partition& part = partitions[partition];
    if ((part.used + 1) * 5 > part.slots.size() * 4) Grow(part);
    const ShortKey wanted = KeyOf(key);
    Slot& slot = part.slots[Find(part, wanted)];
    if (!IsFree(slot.key)) return slot.first;
    slot = Slot{wanted, record};
    ++part.used;
    return record;
  }

 private:
  using ShortKey = std::array<uint32_t, 3>;
  struct Slot {
    ShortKey key{};
    uint32_t first = 0;
  };
  struct alignas(64) Partition {
    std::vector<Slot> slots;
    size_t used = 0;
  };

  static ShortKey KeyOf(const ValidatorPhoneNumber::Key& key) {
    ShortKey shortKey{};
    std::memcpy(shortKey.data(), key.data(), sizeof shortKey);
    if (IsFree(shortKey)) shortKey[0] = 1;  // all zero marks a free slot
    return shortKey;
  }
  // The key's place scaled to the room: the room grows by half at a time,
  // so that a table stays close to its entries' size.
  static size_t Home(const Partition& part, const ShortKey& key) {
    return static_cast<size_t>((uint64_t{key[0]} * part.slots.size()) >> 32);
  }
  static bool IsFree(const ShortKey& key) { return (key[0] | key[1] | key[2]) == 0; }
  // The slot that holds wanted, or the free one where it goes.
  static size_t Find(const Partition& part, const ShortKey& wanted) {
    size_t index = Home(part, wanted);
    while (!IsFree(part.slots[index].key) && part.slots[index].key != wanted) {
      index = index + 1 < part.slots.size() ? index + 1 : 0;
    }
    return index;
  }
  static void Grow(Partition& part) {
    Partition grown;
    grown.slots.assign(std::max<size_t>(1024, part.slots.size() + part.slots.size() / 2), Slot{});
    for (const Slot& slot : part.slots) {
      if (!IsFree(slot.key)) grown.slots[Find(grown, slot.key)] = slot;
    }
    grown.used = part.used;
    part = std::move(grown);
  }

  std::array<Partition, kPartitions> partitions;
};
