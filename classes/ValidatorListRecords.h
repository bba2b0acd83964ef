#pragma once
// ValidatorListRecords: the records of a loaded list, a few bytes each. A
// record is its line (record i is the list's i-th data line, whose texts are
// read again from the line when they are needed, see ValidatorRecordReader)
// and its entry: the records with the same number, country code and locale
// share one, numbered in the order of their first records. What the list
// knows of a record beyond its line belongs to its entry: the status and
// the offline check's result are those of its first record, and every
// later record of an entry is a DUPLICATE. A list of 126 million records
// takes about 4 bytes a record and 12 bytes an entry.
//
// A plain value; its const functions may be called from any number of
// threads at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ValidatorOfflineResults.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRecordSet.h"

class ValidatorListRecords {
 public:
  ValidatorListRecords() = default;
  // The records of a list whose record i is of the entry whose first
  // record is firstRecordOf[i] (at most i); every entry's status UNKNOWN.
  explicit ValidatorListRecords(std::vector<uint32_t> firstRecordOf);

  size_t size() const { return entryOf.size(); }
  bool empty() const { return entryOf.empty(); }
  size_t EntryCount() const { return firstOfEntry.size(); }

  uint32_t EntryOf(size_t record) const { return entryOf[record]; }
  // The entry's first record.
  size_t FirstOf(uint32_t entry) const { return firstOfEntry[entry]; }
  // The records that are the first of their entry.
  const ValidatorRecordSet& Firsts() const& { return firsts; }
  ValidatorRecordSet Firsts() && { return std::move(firsts); }
  bool IsFirst(size_t record) const { return firsts.Contains(record); }

  int32_t Status(size_t record) const {
    return IsFirst(record) ? entryStatus[entryOf[record]] : ValidatorPhoneNumber::kStatusDuplicate;
  }
  int32_t EntryStatus(uint32_t entry) const { return entryStatus[entry]; }
  void SetEntryStatus(uint32_t entry, int32_t status) { entryStatus[entry] = status; }

  // The offline check's results, one per entry; empty before it ran.
  const std::vector<ValidatorOfflineResult>& OfflineResults() const { return offlineResults; }
  void SetOfflineResults(std::vector<ValidatorOfflineResult> results) {
    offlineResults = std::move(results);
  }
  // The result of the record's entry; NotChecked before the check.
  ValidatorOfflineResult OfflineResult(size_t record) const {
    return offlineResults.empty() ? ValidatorOfflineResult{} : offlineResults[entryOf[record]];
  }

 private:
  std::vector<uint32_t> entryOf;
  ValidatorRecordSet firsts;
  std::vector<uint32_t> firstOfEntry;
  std::vector<int32_t> entryStatus;
  std::vector<ValidatorOfflineResult> offlineResults;
};
