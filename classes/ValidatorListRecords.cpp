#include "ValidatorListRecords.h"

ValidatorListRecords::ValidatorListRecords(std::vector<uint32_t> firstRecordOf)
    : entryOf(std::move(firstRecordOf)), firsts(entryOf.size()) {
  // Each record's first record becomes the number of its entry, in place:
  // a first record takes the next number, a later one that of its first
  // record, which is numbered already.
  for (size_t record = 0; record < entryOf.size(); ++record) {
    if (entryOf[record] == record) {
      firsts.Add(record);
      entryOf[record] = static_cast<uint32_t>(firstOfEntry.size());
      firstOfEntry.push_back(static_cast<uint32_t>(record));
    } else {
      entryOf[record] = entryOf[entryOf[record]];
    }
  }
  entryStatus.assign(firstOfEntry.size(), ValidatorPhoneNumber::kStatusUnknown);
}
