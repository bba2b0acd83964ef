#pragma once
// The offline check's results of the records that repeat an earlier
// record's entry: a repeat is not checked itself but takes its entry's
// result, from a ValidatorRepeatedResults table filled here once the first
// records are checked.
//
// Thread rules: runs on one thread, in list order, while the results of the
// first records are only read.

#include <cstddef>
#include <vector>

#include "ValidatorOfflineBlocks.h"
#include "ValidatorOfflineResults.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorRecordSet.h"

// Gives results the table from which a repeat's result is found: the smaller
// side, the results of the firstCount first records, or the entries of the
// repeats, filled in from their first records then. Goes through the blocks
// of blocks, telling its progress; false when the progress cancelled.
bool ValidatorFillRepeats(const std::vector<ValidatorPhoneNumber>& records,
                          const ValidatorRecordSet& firsts, size_t firstCount,
                          ValidatorOfflineBlocks& blocks, ValidatorOfflineResults& results);
