#pragma once
// ValidatorRepeatedResults: the offline check's results of the entries that
// repeat in a list, found by the duplicate key of any of their records, so
// that a repeat takes the result of its entry's first record instead of
// being checked again.
//
// Entries are found by a hash of the key: its first eight bytes, which being
// part of a SHA-1 digest spread evenly. A slot of the table takes four
// bytes, so that the table of a million entries stays in the processor's
// caches: 16 bits of the hash (those its place in the table does not use)
// and the entry's result, as an index into the few distinct results.
//
// A lookup stops at the first slot on its way that has its 16 bits, so two
// entries whose ways cross there share a slot. That is exact for lists: a
// DUPLICATE record always follows a record of its entry that is none, so
// the slot of a repeat holds its first record's result, unless a second
// first record came to the same slot; such a slot is ambiguous, and Find
// answers nothing for its repeats, which are then checked themselves.
//
// Thread rules: Find may be called from any number of threads at once; the
// other functions only while no other thread uses the table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ValidatorOfflineResults.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorProbeTable.h"

class ValidatorRepeatedResults {
 public:
  // Room for `entries` entries.
  explicit ValidatorRepeatedResults(size_t entries);

  // Filled one of two ways, the smaller: with the result of every first
  // record (Put); or with the entries of the repeats (Expect), whose results
  // then come from their first records (Fill).
  void Put(const ValidatorPhoneNumber& first, const ValidatorOfflineResult& result);
  void Expect(const ValidatorPhoneNumber& repeat);
  void Fill(const ValidatorPhoneNumber& first, const ValidatorOfflineResult& result);

  // The result of the record's entry; nothing when it is not known.
  std::optional<ValidatorOfflineResult> Find(const ValidatorPhoneNumber& record) const;

 private:
  static uint64_t HashOf(const ValidatorPhoneNumber& record);
  static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash >> 48); }
  static uint32_t Content(uint32_t slot) { return slot & 0xFFFF; }
  static uint32_t Packed(uint64_t hash, uint32_t content) { return Tag(hash) << 16 | content; }

  uint32_t ContentOf(const ValidatorOfflineResult& result);
  size_t SlotOf(uint64_t hash) const;
  std::optional<size_t> IndexOf(uint64_t hash) const;

  ValidatorProbeTable<uint32_t> slots;
  std::vector<ValidatorOfflineResult> results;
  std::unordered_map<uint32_t, uint32_t> indexes;  // of the results, by their bytes
};
