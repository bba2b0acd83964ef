#pragma once
// ValidatorEntryKey: the key under which the duplicate test of a list files
// a record's entry. It is a 128-bit hash of the very byte string whose SHA-1
// digest is the record's key (the mode letter, number, country code and
// locale joined with commas), so that records share an entry exactly when
// their keys are equal. SHA-1 was a quarter of the time it took to read a big
// list; this hash costs a tenth of it. Its secrets are drawn once a process,
// so that no list can be written to make two entries collide.

#include <array>
#include <cstdint>

#include "ValidatorPhoneNumber.h"

struct ValidatorEntryKey {
  std::array<uint32_t, 4> words{};

  // The key of the record's entry; thread-safe.
  static ValidatorEntryKey Of(const ValidatorPhoneNumber& record);

  bool operator==(const ValidatorEntryKey&) const = default;
};
