// ValidatorOfflineCheck: the check of one number, on the matcher or else by
// the library, and the check of a list's numbers block by block on the
// machine's cores, with its repeats and its same numbers.
#include "ValidatorOfflineCheck.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "ValidatorNumberMatcher.h"
#include "ValidatorOfflineBlocks.h"
#include "ValidatorOfflineLibrary.h"
#include "ValidatorParallel.h"
#include "ValidatorSameNumbers.h"

namespace {

// Copies lineType and region only for a valid number, so an invalid one keeps the defaults of
// ValidatorOfflineResult beside State::Invalid.
ValidatorOfflineResult ResultOf(const ValidatorNumberMatch& match) {
  ValidatorOfflineResult result;
  result.state = match.IsValid() ? ValidatorOfflineResult::State::Valid
                                 : ValidatorOfflineResult::State::Invalid;
  if (match.IsValid()) {
    result.lineType = match.lineType;
    result.region = match.region;
  }
  return result;
}

// Check, with a valid number's E.164 form in key when that is given, from
// the calling code and national significant number the check found.
ValidatorOfflineResult CheckNumber(std::string_view number, std::string_view countryCode,
                                   ValidatorNumberKey* key) {
  // The matcher answers first; only when it answers nothing, for a form it does not handle, does
  // the library parse the number.
  const std::optional<ValidatorNumberMatch> match =
      ValidatorNumberMatcher::Instance().Match(number, countryCode);
  if (!match.has_value()) {
    // Without a key, the library need not give back the calling code and national significant
    // number.
    if (key == nullptr) return ValidatorOfflineLibrary::Check(number, countryCode);
    uint32_t callingCode = 0;
    std::string nationalSignificantNumber;
    const ValidatorOfflineResult result = ValidatorOfflineLibrary::Check(
        number, countryCode, &callingCode, &nationalSignificantNumber);
    // The key is set only for a valid number, so for an invalid one it stays as the caller made
    // it.
    if (result.IsValid()) *key = ValidatorNumberKey::Of(callingCode, nationalSignificantNumber);
    return result;
  }
  if (key != nullptr && match->IsValid()) {
    *key = ValidatorNumberKey::Of(match->callingCode, match->NationalSignificantNumber());
  }
  return ResultOf(*match);
}

}  // namespace

namespace ValidatorOfflineCheck {

ValidatorOfflineResult Check(std::string_view number, std::string_view countryCode) {
  return CheckNumber(number, countryCode, nullptr);
}

std::optional<std::vector<ValidatorOfflineResult>> CheckAll(size_t count, const Input& input,
                                                            const Progress& progress,
                                                            unsigned threadCount) {
  ValidatorOfflineBlocks check(count, progress, threadCount);
  // Many results are fresh memory, readied in parallel.
  std::vector<ValidatorOfflineResult> results;
  // reserve makes data() point at the final buffer before PrepareMemory, and resize within that
  // capacity does not reallocate, so the prepared memory is the memory the results use.
  results.reserve(count);
  ValidatorParallel::PrepareMemory(results.data(), count * sizeof(ValidatorOfflineResult),
                                   ValidatorParallel::Workers(check.BlockCount(), threadCount));
  results.resize(count);
  const bool done =
      check.Run(ValidatorOfflineBlocks::Threads::Parallel, [&](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
          const auto [number, countryCode] = input(i);
          // Each index belongs to exactly one block, so no two threads write the same result.
          results[i] = Check(number, countryCode);
        }
        return end - first;
      });
  // Tell is asked once more after the run, so the progress sees the final count and can still
  // cancel.
  if (!done || !check.Tell()) return std::nullopt;
  return results;
}

void CheckPiece(const std::vector<ValidatorPhoneNumber>& records,
                std::vector<ValidatorOfflineResult>& results,
                std::vector<ValidatorNumberKey>& numbers, unsigned threadCount) {
  // Records skipped below, which are not UNKNOWN, keep the default ValidatorOfflineResult.
  results.assign(records.size(), ValidatorOfflineResult{});
  // Each block's numbers go to its own part of numbers, at the block's
  // start, and are then moved together in record order.
  numbers.resize(records.size());
  // Each block writes keys only within its own [begin, begin + 4096) of numbers, so the threads
  // never write the same key.
  constexpr size_t kBlock = 4096;
  const size_t blocks = (records.size() + kBlock - 1) / kBlock;
  std::vector<size_t> found(blocks);
  ValidatorParallel::For(
      blocks, ValidatorParallel::Workers(blocks, threadCount), [&](size_t block, size_t) {
        const size_t begin = block * kBlock;
        const size_t end = std::min(records.size(), begin + kBlock);
        size_t count = 0;
        for (size_t i = begin; i < end; ++i) {
          const ValidatorPhoneNumber& record = records[i];
          if (record.status != ValidatorPhoneNumber::kStatusUnknown) continue;
          ValidatorNumberKey key{};
          results[i] = CheckNumber(record.Number(), record.CountryCode(), &key);
          // An invalid number gives no key and is left out of numbers.
          if (!key.IsNumber()) continue;
          key.OfRecord(record, static_cast<uint32_t>(i));
          // count never passes end - begin, so a block's keys stay within its own part.
          numbers[begin + count++] = key;
        }
        found[block] = count;
      });
  size_t kept = 0;
  // With found = {3, 1}, block 0's keys stay at 0..2 and block 1's key moves from 4096 to 3. kept
  // never passes block * kBlock, so every move goes left and overwrites no key still to be moved.
  for (size_t block = 0; block < blocks; ++block) {
    const auto begin = numbers.begin() + static_cast<std::ptrdiff_t>(block * kBlock);
    std::move(begin, begin + static_cast<std::ptrdiff_t>(found[block]),
              numbers.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += found[block];
  }
  // Drops the unused tails of the blocks' parts; the capacity stays for the next piece.
  numbers.resize(kept);
}

std::optional<ValidatorOfflineCheckedList> CheckRecords(
    const std::vector<ValidatorPhoneNumber>& records, const Progress& progress,
    unsigned threadCount, SameNumbers sameNumbers) {
  ValidatorOfflineBlocks check(records.size(), progress, threadCount);
  ValidatorOfflineCheckedList checked;
  std::vector<ValidatorOfflineResult>& results = checked.results;
  results.reserve(records.size());
  ValidatorParallel::PrepareMemory(results.data(), records.size() * sizeof(ValidatorOfflineResult),
                                   ValidatorParallel::Workers(check.BlockCount(), threadCount));
  results.resize(records.size());
  // The E.164 forms of the valid numbers, when asked for.
  std::optional<ValidatorListNumbers> numbers;
  // Without Find, numbers stays empty, and no key is asked for below.
  if (sameNumbers == SameNumbers::Find) numbers.emplace(check);
  const bool done =
      check.Run(ValidatorOfflineBlocks::Threads::Parallel, [&](size_t first, size_t end) {
        // The room numbers gives for the block starting at first; it is null when same numbers are
        // not looked for, and then CheckNumber gets no key to fill.
        ValidatorNumberKey* room = numbers.has_value() ? numbers->RoomOf(first) : nullptr;
        size_t found = 0;
        for (size_t i = first; i < end; ++i) {
          const ValidatorPhoneNumber& record = records[i];
          ValidatorNumberKey key{};
          results[i] =
              CheckNumber(record.Number(), record.CountryCode(), room != nullptr ? &key : nullptr);
          if (key.IsNumber()) {
            key.OfRecord(record, static_cast<uint32_t>(i));
            room[found++] = key;
          }
        }
        // Tells numbers how many keys this block left in its room.
        if (room != nullptr) numbers->Filled(first, found);
        return end - first;
      });
  // A cancel during the run answers nothing before the same-number search is done.
  if (!done) return std::nullopt;
  if (numbers.has_value()) checked.sameNumbers = ValidatorSameNumbersOf(records, *numbers);
  // The final Tell comes after the search, so the progress sees the finished count and can still
  // cancel.
  if (!check.Tell()) return std::nullopt;
  return checked;
}

}  // namespace ValidatorOfflineCheck
