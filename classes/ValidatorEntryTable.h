#pragma once
// ValidatorEntryTable: the entries of a list for the duplicate test, keyed
// by the first twelve bytes of their entry keys, each with a value, such as
// the index of its first record (none for a plain set of entries). The
// table is cut into partitions by other bits of the key, each growing alone
// (a big list never needs room for two whole tables at once), so that
// threads can test the records of different partitions at once: a thread
// owns its partitions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FWPlatform.h"
#include "ValidatorEntryKey.h"

// The value of a table that is only a set of entries.
struct ValidatorNoValue {};

template <typename Value>
class ValidatorEntryTable {
 public:
  static constexpr size_t kPartitions = 64;

  ValidatorEntryTable() = default;
  ValidatorEntryTable(const ValidatorEntryTable&) = delete;
  ValidatorEntryTable& operator=(const ValidatorEntryTable&) = delete;
  ~ValidatorEntryTable() { FWPlatform::UnmapMemory(reserved, reservedBytes); }

  static size_t PartitionOf(const ValidatorEntryKey& key) {
    return key.words[3] & (kPartitions - 1);
  }

  // Room for about `entries` entries without growing, for a list whose size
  // tells that many, before any is added. The room is one block of fresh
  // memory, which reads as free slots; in huge pages, so that its first
  // touches fault a few times instead of once per page, and the table's
  // scattered accesses miss the address cache less.
  void Reserve(size_t entries) {
    const size_t room = entries / kPartitions * 5 / 4;
    if (room == 0 || reserved != nullptr) return;
    reservedBytes = room * kPartitions * sizeof(Slot);
    reserved = static_cast<Slot*>(FWPlatform::MapMemory(reservedBytes));
    if (reserved == nullptr) return;  // the partitions grow as they fill
    FWPlatform::AdviseHugePages(reserved, reservedBytes);
    for (size_t partition = 0; partition < kPartitions; ++partition) {
      partitions[partition].slots = reserved + partition * room;
      partitions[partition].size = room;
    }
  }

  // Fetches the slot of a key soon to be looked up into the cache.
  void Prefetch(size_t partition, const ValidatorEntryKey& key) const {
    const Partition& part = partitions[partition];
    if (part.size > 0) __builtin_prefetch(&part.slots[Home(part, KeyOf(key))]);
  }

  // Adds the key of partition PartitionOf(key) with value; false, with the
  // value of the key's entry in value, when it is there already.
  bool Insert(size_t partition, const ValidatorEntryKey& key, Value& value) {
    Partition& part = partitions[partition];
    if ((part.used + 1) * 5 > part.size * 4) Grow(part);
    const ShortKey wanted = KeyOf(key);
    Slot& slot = part.slots[Find(part, wanted)];
    if (!IsFree(slot.key)) {
      value = slot.value;
      return false;
    }
    slot = Slot{wanted, value};
    ++part.used;
    return true;
  }

 private:
  using ShortKey = std::array<uint32_t, 3>;
  struct Slot {
    ShortKey key{};
    [[no_unique_address]] Value value{};
  };
  // Its slots are in the reserved block, or once grown out of it in a
  // vector of its own.
  struct alignas(64) Partition {
    Slot* slots = nullptr;
    size_t size = 0;
    size_t used = 0;
    std::vector<Slot> grown;
  };

  static ShortKey KeyOf(const ValidatorEntryKey& key) {
    ShortKey shortKey{key.words[0], key.words[1], key.words[2]};
    if (IsFree(shortKey)) shortKey[0] = 1;  // all zero marks a free slot
    return shortKey;
  }
  // The key's place scaled to the room: the room grows by half at a time,
  // so that a table stays close to its entries' size.
  static size_t Home(const Partition& part, const ShortKey& key) {
    return static_cast<size_t>((uint64_t{key[0]} * part.size) >> 32);
  }
  static bool IsFree(const ShortKey& key) { return (key[0] | key[1] | key[2]) == 0; }
  static bool Same(const ShortKey& a, const ShortKey& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) == 0;
  }
  // The slot that holds wanted, or the free one where it goes.
  static size_t Find(const Partition& part, const ShortKey& wanted) {
    size_t index = Home(part, wanted);
    while (!IsFree(part.slots[index].key) && !Same(part.slots[index].key, wanted)) {
      index = index + 1 < part.size ? index + 1 : 0;
    }
    return index;
  }
  static void Grow(Partition& part) {
    Partition grown;
    grown.grown.assign(std::max<size_t>(1024, part.size + part.size / 2), Slot{});
    grown.slots = grown.grown.data();
    grown.size = grown.grown.size();
    for (size_t i = 0; i < part.size; ++i) {
      if (!IsFree(part.slots[i].key)) grown.slots[Find(grown, part.slots[i].key)] = part.slots[i];
    }
    grown.used = part.used;
    part = std::move(grown);
  }

  std::array<Partition, kPartitions> partitions;
  Slot* reserved = nullptr;  // the room Reserve made
  size_t reservedBytes = 0;
};
