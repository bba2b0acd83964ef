/*
 * Builds the repeat-results table on one thread over the check's blocks, from the smaller side.
 * With fewer first records, each first record puts its result. Otherwise, one pass over the other
 * records expects their entries, and a second pass over the first records fills them.
 */
#include "ValidatorRepeatsFilling.h"

#include <algorithm>
#include <memory>

#include "ValidatorRepeatedResults.h"

bool ValidatorFillRepeats(const std::vector<ValidatorPhoneNumber>& records,
                          const ValidatorRecordSet& firsts, size_t firstCount,
                          ValidatorOfflineBlocks& blocks, ValidatorOfflineResults& results) {
  using Threads = ValidatorOfflineBlocks::Threads;
  const size_t repeats = records.size() - firstCount;
  auto table = std::make_unique<ValidatorRepeatedResults>(std::min(firstCount, repeats));
  const auto eachFirst = [&firsts](const auto& take) {
    return [&firsts, take](size_t first, size_t end) {
      firsts.ForEachIn(first, end, take);
      return size_t{0};
    };
  };
  bool done = false;
  if (firstCount <= repeats) {
    done = blocks.Run(Threads::One,
                      eachFirst([&](size_t i) { table->Put(records[i], results.Of(records, i)); }));
  } else {
    done = blocks.Run(Threads::One, [&](size_t first, size_t end) {
      firsts.ForEachNotIn(first, end, [&](size_t i) { table->Expect(records[i]); });
      return size_t{0};
    });
    // The fill pass runs only if the expect pass was not cancelled; the table is handed to results
    // either way.
    done = done && blocks.Run(Threads::One, eachFirst([&](size_t i) {
                                table->Fill(records[i], results.Of(records, i));
                              }));
  }
  results.SetRepeats(std::move(table));
  return done;
}
