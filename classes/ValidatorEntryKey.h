#pragma once
// ValidatorEntryKey: the key under which the duplicate test of a list files
// a record's entry: a 128-bit hash that two records share exactly when the
// byte strings whose SHA-1 digests are their keys (the mode letter, number,
// country code and locale joined with commas) are the same. SHA-1 was a
// quarter of the time it took to read a big list; this hash costs a tenth of
// it. Its secrets are drawn once a process, so that no list can be written
// to make two entries collide.

#include <array>
#include <cstdint>
#include <string_view>

#include "ValidatorPhoneNumber.h"

struct ValidatorEntryKey {
  std::array<uint32_t, 4> words{};

  // The key of the record's entry; thread-safe.
  static ValidatorEntryKey Of(const ValidatorPhoneNumber& record);
  // The key of the entry of a record with these texts, as the record holds
  // them (see ValidatorPhoneNumber::InitTexts).
  static ValidatorEntryKey Of(bool express, std::string_view number, std::string_view countryCode,
                              std::string_view locale);

  bool operator==(const ValidatorEntryKey&) const = default;
};
