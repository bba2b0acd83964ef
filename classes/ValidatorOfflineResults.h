#pragma once
// ValidatorOfflineResult: the outcome of the offline check of one number. A
// loaded list keeps one per entry (see ValidatorListRecords), which the
// records of the entry share.

#include <array>
#include <cstdint>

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
