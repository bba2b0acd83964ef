#pragma once
// ValidatorOfflineResults: the outcome of the offline check of one number
// (ValidatorOfflineResult), and the results of a list's records, kept
// compactly: a record that repeats an earlier record's entry shares its
// result.
//
// Thread rules: see ValidatorOfflineResults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ValidatorPhoneNumber.h"

// The outcome of the offline check of one number; a value of four bytes.
struct ValidatorOfflineResult {
  enum class State : uint8_t { NotChecked = 0, Invalid = 1, Valid = 2 };
  // The library's line types, in its order.
  enum class LineType : uint8_t {
    FixedLine,
    Mobile,
    FixedLineOrMobile,
    TollFree,
    PremiumRate,
    SharedCost,
    Voip,
    PersonalNumber,
    Pager,
    Uan,
    Voicemail,
    Unknown,
  };

  State state = State::NotChecked;
  // The rest is set for valid numbers only.
  LineType lineType = LineType::Unknown;
  // The ISO 3166 alpha-2 code of the number's region; both bytes 0 for a
  // number of a non-geographical service such as international freephone.
  std::array<char, 2> region{};

  bool IsChecked() const { return state != State::NotChecked; }
  bool IsValid() const { return state == State::Valid; }
  bool operator==(const ValidatorOfflineResult&) const = default;
};

class ValidatorRepeatedResults;

// The results of the offline check of a list's records (CheckRecords), one
// per record. A record that repeats the entry of an earlier one shares that
// record's result, which is kept once: a big list of repeats costs about as
// much as its distinct entries, and the memory of records without a result
// of their own is never touched.
//
// Thread rules: the const functions may be called from any number of
// threads at once, Set from several threads for different records.
class ValidatorOfflineResults {
 public:
  // No results: the records are not checked.
  ValidatorOfflineResults();
  // The results of a list of count records, none set yet.
  explicit ValidatorOfflineResults(size_t count);
  ValidatorOfflineResults(ValidatorOfflineResults&& other) noexcept;
  ValidatorOfflineResults& operator=(ValidatorOfflineResults&& other) noexcept;
  ~ValidatorOfflineResults();

  // The number of records checked.
  size_t size() const { return count; }
  bool empty() const { return count == 0; }

  // The result of the record at index, the first record of its entry.
  void Set(size_t index, const ValidatorOfflineResult& result) { own[index] = result; }
  // The results of the entries that repeat, for the records not Set.
  void SetRepeats(std::unique_ptr<const ValidatorRepeatedResults> repeated);

  // The result Set for the record at index; NotChecked when none was.
  ValidatorOfflineResult Own(size_t index) const { return index < count ? own[index] : ValidatorOfflineResult{}; }

  // The result of the record at index of records, the records checked
  // (unchanged but for their status); NotChecked for an index past them.
  ValidatorOfflineResult Of(const std::vector<ValidatorPhoneNumber>& records, size_t index) const;

 private:
  struct Free {
    void operator()(ValidatorOfflineResult* results) const;
  };
  size_t count = 0;
  // The results Set, in record order; all others are zero: NotChecked.
  std::unique_ptr<ValidatorOfflineResult[], Free> own;
  std::unique_ptr<const ValidatorRepeatedResults> repeats;
};
